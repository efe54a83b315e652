#pragma once
// Schedules the reminder each time its scene starts: one notification on "channel_id", with the
// game's title and a text picked at random from the authored list, 20 seconds later. Earlier
// reminders are neither cancelled nor replaced. An empty list sends nothing.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class PushNotification : public engine::Behaviour {
public:
    ENGINE_TYPE(PushNotification)

    static constexpr const char* kTitle = "MotoStunt";
    static constexpr float kDelaySeconds = 20;  // (s) from the scene's start to the reminder

    std::vector<std::string> notificationValue;  // candidate texts

    void start() override { PushNotication(); }
    void PushNotication();

    template <class V> void reflect(V& v) {
        v.field("notificationValue", notificationValue);
        v.method("PushNotication", &PushNotification::PushNotication);
    }
};

}  // namespace game
