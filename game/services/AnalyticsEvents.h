#pragma once
// The one way scenes report progress to analytics. On creation the component asks the service to
// check its dependencies (opening the store); when the check completes a status other than
// available is logged as an error, and collection is enabled in every case. Event() never waits
// for the check and works from any scene at any time, with or without the component.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class AnalyticsEvents : public engine::Behaviour {
public:
    ENGINE_TYPE(AnalyticsEvents)

    void awake() override;

    // Sets the user property `Identifier` to `value`, then logs the event `SceneName` with one
    // parameter `Identifier` = `value`.
    static void Event(const std::string& SceneName, const std::string& Identifier, const std::string& value);

    template <class V> void reflect(V&) {}
};

}  // namespace game
