/*
 * Registers the channel first, then picks one text at random and hands it to the platform's
 * notification service with a fixed delay.
 */
#include "game/services/PushNotification.h"

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "platform/Services.h"

namespace game {

void PushNotification::PushNotication() {
    platform::NotificationService& service = platform::services().notifications();
    service.registerChannel({"channel_id", "Default Channel", "Generic notifications", 3});
    if (notificationValue.empty()) {
        engine::log::warning("PushNotification: no notification texts; nothing sent");
        return;
    }
    // The empty list has already returned, so at least one valid index exists here.
    const int i = engine::Random::range(0, static_cast<int>(notificationValue.size()));
    service.sendNotification({kTitle, notificationValue[static_cast<size_t>(i)], "a1", kDelaySeconds}, "channel_id");
    engine::log::info("Sended Notification");
}

}  // namespace game
