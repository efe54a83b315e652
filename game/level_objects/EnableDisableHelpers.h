#pragma once
// Runs one authored list of calls when its object is enabled and another when it is disabled,
// in list order: level authoring's way of tying one object's switching to others.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/EventBinding.h"

namespace game {

class EnableDisableHelpers : public engine::Behaviour {
public:
    ENGINE_TYPE(EnableDisableHelpers)

    // Named apart from the hooks they belong to; content knows them as "onEnable" / "onDisable".
    std::vector<engine::EventBinding> onEnableCalls;
    std::vector<engine::EventBinding> onDisableCalls;

    void onEnable() override;
    void onDisable() override;

    template <class V> void reflect(V& v) {
        v.field("onEnable", onEnableCalls);
        v.field("onDisable", onDisableCalls);
    }

private:
    void run(const std::vector<engine::EventBinding>& calls, const char* list);
    // A list that switches its own object off and on again would call itself back without end.
    bool running = false;
};

}  // namespace game
