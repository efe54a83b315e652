/*
 * Keeps each local notification from scheduling to its outcome. sendNotification() turns the delay
 * into two fire times and appends a pending entry. update() trims old finished entries, then marks
 * each due one as shown or suppressed.
 */
#include "platform/notify/NotificationService.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace platform {

void NotificationService::registerChannel(const NotificationChannel& channel) {
    for (auto& c : channels_)
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    channels_.push_back(channel);
}

int NotificationService::sendNotification(const LocalNotification& n, const std::string& channelId) {
    bool known = false;
    for (auto& c : channels_) known |= c.id == channelId;
    if (!known) {
        engine::log::warning("Notification not scheduled: no channel '{}'", channelId);
        return -1;
    }
    using namespace std::chrono;
    ScheduledNotification s;
    s.id = nextId_++;
    s.channel = channelId;
    s.notification = n;
    s.fireTime = duration<double>(system_clock::now().time_since_epoch()).count() + n.delaySeconds;
    // update() compares its `now` with this field, so `now` must come from the same engine clock;
    // the wall-clock time above is only recorded.
    s.fireAtRun = engine::Time::realtimeSinceStartup + n.delaySeconds;
    scheduled_.push_back(std::move(s));
    return scheduled_.back().id;
}

void NotificationService::update(double now, bool windowFocused) {
    // Counted before anything fires: with 70 finished entries the loop below erases the oldest 6
    // and leaves 64. Those that finish in this call are trimmed by a later one.
    size_t done = 0;
    for (auto& s : scheduled_) done += s.state != ScheduledNotification::State::Pending;
    // The oldest finished ones go first; pending ones always stay (they are never cancelled).
    for (auto it = scheduled_.begin(); done > kKeepDone && it != scheduled_.end();) {
        if (it->state == ScheduledNotification::State::Pending) {
            ++it;
            continue;
        }
        it = scheduled_.erase(it);
        --done;
    }
    for (auto& s : scheduled_) {
        // The slack of 1e-9 s lets a fire time that rounding left a hair above `now` count as due.
        if (s.state != ScheduledNotification::State::Pending || now + 1e-9 < s.fireAtRun) continue;
        if (windowFocused) {
            s.state = ScheduledNotification::State::Suppressed;
            continue;
        }
        s.state = ScheduledNotification::State::Shown;
        if (poster_) poster_->post(s.notification.title, s.notification.text, s.notification.smallIcon);
    }
}

}  // namespace platform
