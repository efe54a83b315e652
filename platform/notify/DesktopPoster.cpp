#include <libnotify/notify.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"
#include "platform/notify/NotificationService.h"

namespace platform {

namespace {

// libnotify and the two glib functions a post needs, found through libnotify's own dependencies.
struct NotifyApi {
    decltype(&notify_init) init;
    decltype(&notify_is_initted) is_initted;
    decltype(&notify_uninit) uninit;
    decltype(&notify_notification_new) notification_new;
    decltype(&notify_notification_show) notification_show;
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
};

bool bindNotify(engine::SharedLibrary& lib, NotifyApi& api) {
    return lib.bind("notify_init", api.init) && lib.bind("notify_is_initted", api.is_initted) &&
           lib.bind("notify_uninit", api.uninit) && lib.bind("notify_notification_new", api.notification_new) &&
           lib.bind("notify_notification_show", api.notification_show) &&
           lib.bind("g_object_unref", api.object_unref) && lib.bind("g_error_free", api.error_free);
}

// Each post is a D-Bus round trip; it runs on its own short-lived thread so no frame waits on it.
// libnotify is opened at the first post, on the main thread: posts come while the window is not
// focused, so nobody sees that frame take longer.
class DesktopPoster final : public NotificationPoster {
public:
    explicit DesktopPoster(engine::LazyLibrary<NotifyApi>& library) : library_(library) {}

    ~DesktopPoster() override {
        for (auto& t : threads_) t.join();
        if (initted_) api_->uninit();
    }

    void post(const std::string& title, const std::string& text, const std::string& icon) override {
        if (!ready()) return;
        const NotifyApi* api = api_;
        threads_.emplace_back([api, title, text, icon] {
            NotifyNotification* n = api->notification_new(title.c_str(), text.c_str(), icon.c_str());
            // A desktop without a notification daemon just shows nothing; the reminder is recorded anyway.
            GError* error = nullptr;
            if (!api->notification_show(n, &error) && error) api->error_free(error);
            api->object_unref(n);  // G_OBJECT() would need gobject linked for its check
        });
    }

private:
    bool ready() {
        if (api_ || failed_) return api_ != nullptr;
        const NotifyApi* api = library_.get();
        if (!api) {
            engine::log::warning("Desktop notifications are off: {}", library_.error());
        } else if (!api->is_initted() && !api->init("MotoStunt")) {
            engine::log::warning("Desktop notifications are off: {} would not start", library_.soname());
        } else {
            api_ = api;
            initted_ = true;
        }
        failed_ = api_ == nullptr;
        return api_ != nullptr;
    }

    engine::LazyLibrary<NotifyApi>& library_;
    const NotifyApi* api_ = nullptr;
    bool failed_ = false;
    bool initted_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<NotificationPoster> makeDesktopPoster(const char* library) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    return std::make_unique<DesktopPoster>(engine::lazyLibrary<NotifyApi>(library, &bindNotify));
}

}  // namespace platform
