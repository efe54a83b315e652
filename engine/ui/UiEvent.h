#pragma once
// What a button click or a slider change calls: listeners added in code, called in the order
// added, after the bindings authored in content (object, operation, constant argument).
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    void removeAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Content bindings run first; a hook lets the content layer call them without this header
    // knowing its types.
    std::function<void(Args...)> bindings;

    void invoke(Args... args) {
        if (bindings) bindings(args...);
        // A listener may add listeners; those run from the next invoke on.
        const auto snapshot = listeners_;
        for (const auto& l : snapshot) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
