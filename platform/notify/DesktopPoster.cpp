#include <libnotify/notify.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/notify/NotificationService.h"

namespace platform {

namespace {

// Each post is a D-Bus round trip; it runs on its own short-lived thread so no frame waits on it.
class DesktopPoster final : public NotificationPoster {
public:
    ~DesktopPoster() override {
        for (auto& t : threads_) t.join();
        notify_uninit();
    }

    void post(const std::string& title, const std::string& text, const std::string& icon) override {
        threads_.emplace_back([title, text, icon] {
            NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), icon.c_str());
            // A desktop without a notification daemon just shows nothing; the reminder is recorded anyway.
            GError* error = nullptr;
            if (!notify_notification_show(n, &error) && error) g_error_free(error);
            g_object_unref(G_OBJECT(n));
        });
    }

private:
    std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<NotificationPoster> makeDesktopPoster() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    if (!notify_is_initted() && !notify_init("MotoStunt")) return nullptr;
    return std::make_unique<DesktopPoster>();
}

}  // namespace platform
