#pragma once
// What a button click or a slider change calls: first the bindings authored in content (object,
// operation, constant argument), then the listeners added in code, in the order added.
#include <functional>
#include <vector>

#include "engine/core/EventBinding.h"

namespace engine {

template <class... Args> class UiEvent {
    static_assert(sizeof...(Args) <= 1, "UI events carry at most one value");

public:
    using Listener = std::function<void(Args...)>;

    std::vector<EventBinding> bindings;  // authored; a failing binding is logged and skipped

    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    void removeAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    void invoke(Args... args) {
        if (!bindings.empty()) {
            if constexpr (sizeof...(Args) == 0) invokeAll(bindings);
            else invokeAll(bindings, static_cast<float>(args)...);
        }
        // A listener may add listeners; those run from the next invoke on.
        const auto snapshot = listeners_;
        for (const auto& l : snapshot) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace engine
