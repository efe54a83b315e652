#pragma once
// Local notifications: channels, and notifications scheduled on them for a fire time. Every
// scheduled notification is recorded (scenarios check them). At its fire time a notification is
// handed to the desktop poster, but only while the game's window is not focused: a reminder is
// for a player who has left. Without a poster (no session bus, tests) it is recorded only.
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct NotificationChannel {
    std::string id, name, description;
    int importance = 3;  // default
};

struct LocalNotification {
    std::string title, text, smallIcon;
    float delaySeconds = 0;  // (s) from now to the fire time
};

struct ScheduledNotification {
    int id = 0;
    std::string channel;
    LocalNotification notification;
    double fireTime = 0;   // (s) wall clock, seconds since 1970
    double fireAtRun = 0;  // (s) the engine's real-time clock at the fire time
    enum class State { Pending, Shown, Suppressed } state = State::Pending;  // Suppressed: the window had focus
};

// The desktop's notification service. post() must not block the caller for long.
class NotificationPoster {
public:
    virtual ~NotificationPoster() = default;
    virtual void post(const std::string& title, const std::string& text, const std::string& icon) = 0;
};
// libnotify's run-time name. It is opened at the first post, not linked; without it nothing is
// shown (one warning) and reminders are still recorded.
inline constexpr const char* kNotifyLibrary = "libnotify.so.4";
// libnotify over the session bus; null when there is no session bus.
std::unique_ptr<NotificationPoster> makeDesktopPoster(const char* library = kNotifyLibrary);

class NotificationService {
public:
    explicit NotificationService(std::unique_ptr<NotificationPoster> poster) : poster_(std::move(poster)) {}

    void registerChannel(const NotificationChannel& channel);
    const std::vector<NotificationChannel>& channels() const { return channels_; }
    // The id of the scheduled notification; -1 (and a warning) for a channel never registered.
    int sendNotification(const LocalNotification& n, const std::string& channelId);
    // Fires what is due at the engine's real-time clock `now`.
    void update(double now, bool windowFocused);

    // Every pending notification, and the latest kKeepDone that were shown or suppressed (each
    // scene start schedules one more: a long session must not keep them all).
    const std::vector<ScheduledNotification>& scheduled() const { return scheduled_; }
    static constexpr size_t kKeepDone = 64;
    bool posts() const { return poster_ != nullptr; }

private:
    std::unique_ptr<NotificationPoster> poster_;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
    int nextId_ = 1;
};

}  // namespace platform
