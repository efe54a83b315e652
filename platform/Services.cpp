/*
 * Builds the remote configuration, ad, analytics and notification services and advances them once
 * per frame from the input step. The dispatch step that follows withholds input from the game
 * while a full-screen ad is up. services() finds the running App's instance or falls back to an
 * offline one. The records at the end expose that instance by name to scenarios; they store
 * nothing and ask services() again on every read, so they follow whichever instance is current.
 */
#include "platform/Services.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace platform {

// One modifiable object shared by all callers, created on the first call.
ServiceSettings& defaultServiceSettings() {
    static ServiceSettings settings;
    return settings;
}

namespace {

// The order is the priority: offline beats a fixed answer, which beats the URL. With offline set
// and a URL given, the result is still null, meaning no transport.
std::unique_ptr<ConfigTransport> transportFor(const ServiceSettings& s) {
    if (s.offline) return nullptr;
    if (s.remoteAnswer) return makeFixedTransport(*s.remoteAnswer);
    if (!s.remoteConfigUrl.empty()) return makeCurlTransport(s.remoteConfigUrl);
    return nullptr;
}

// An empty path is returned for in-memory analytics and also when dataPath() yields no path.
std::string analyticsPath(const ServiceSettings& s) {
    if (s.analyticsInMemory) return {};
    // The data folder may not exist yet on a first run.
    std::error_code ec;
    // Passing `ec` keeps a failure from throwing. A folder that already exists is not an error.
    std::filesystem::create_directories(engine::dataDir(), ec);
    auto p = engine::dataPath(AnalyticsService::kDatabaseFile);
    return p ? p->string() : std::string();
}

}  // namespace

// Members initialise in the order the class declares them, not the order written here, so `ads_`
// must be declared before the two networks, whose initialisers dereference it. Both networks share
// that one AdRuntime.
Services::Services(const ServiceSettings& settings)
    : remoteConfig_(std::make_unique<RemoteConfigService>(mainThread_, transportFor(settings))),
      ads_(std::make_unique<AdRuntime>(settings.ads)),
      primary_(std::make_unique<PrimaryAdNetwork>(*ads_)),
      secondary_(std::make_unique<SecondaryAdNetwork>(*ads_)),
      analytics_(std::make_unique<AnalyticsService>(mainThread_, analyticsPath(settings))),
      notifications_(
          std::make_unique<NotificationService>(settings.desktopNotifications ? makeDesktopPoster() : nullptr)) {}

Services::~Services() {
    // The analytics writer stores its queue on the way out; callbacks still queued are dropped.
    analytics_.reset();
    // Like analytics_, this service was given mainThread_. A destructor's body runs before any
    // member is destroyed, so the queue still exists while both shut down.
    remoteConfig_.reset();
}

// The queue is drained first, so results the service threads have posted reach the game before ads
// and notifications advance in the same frame. A callback posted during the drain waits for the
// next one.
void Services::update() {
    mainThread_.drain();
    ads_->update();
    notifications_->update(engine::Time::realtimeSinceStartup, engine::Screen::focused);
}

// Updating here means that an ad which opens or ends in this update is already seen by dispatchUi
// in the same frame.
void ServicesSystem::sampleInput() { services_.update(); }

void ServicesSystem::dispatchUi() {
    // After every system sampled its input. A full-screen ad covers the game: nothing the player
    // presses reaches it (taps still reach the ad's own close button), and the back key closes
    // the ad once its close button is offered, so a keyboard alone can leave it.
    // The frame the ad closes stays blocked: the key that closed it must not also pause the game.
    AdScreen& screen = services_.adScreen();
    // Read once, before the close request. In the frame the back key closes the ad this stays true
    // and input remains blocked; the next frame reads false and unblocks it. Asking the screen
    // again at setBlocked() could let the closing key through.
    const bool covered = screen.fullScreenShowing();
    // The block set in the previous frame is still in force at this point, so the query has to be
    // the one that ignores it.
    if (covered && engine::Input::getKeyDownUnblocked(engine::Device::backKey()))
        screen.requestClose(engine::Time::realtimeSinceStartup);
    engine::Input::setBlocked(covered);
}

// The block belongs to Input, not to this object, so it would outlast a system destroyed while an
// ad is showing.
ServicesSystem::~ServicesSystem() { engine::Input::setBlocked(false); }

// Looked up on every call. Without an App, or with one that has no ServicesSystem, callers share
// the fallback, whose state is separate from any App's. A reference kept across the start or end
// of an App may therefore point at the wrong instance, or at a destroyed one.
Services& services() {
    if (engine::App* app = engine::App::currentOrNull())
        if (auto* s = app->system<ServicesSystem>()) return s->services();
    // Built on first need and kept until the program ends. The lambda starts from a fresh
    // ServiceSettings, so changes made through defaultServiceSettings() do not reach it; it keeps
    // analytics in memory and has no configuration transport.
    static Services fallback{[] {
        ServiceSettings s;
        s.analyticsInMemory = true;
        s.offline = true;
        s.ads = AdBehaviour::noFill();
        return s;
    }()};
    return fallback;
}

// ---- scenario access --------------------------------------------------------------------------

namespace {

// Read-only view of the ad screen, plus Close. `showing` and `showingNetwork` are empty strings
// when no full-screen ad is up, and fullScreen() is read only after that check.
struct AdsRecord {
    static AdScreen& screen() { return services().adScreen(); }
    bool bannerVisible() const { return screen().banner().visible; }
    int bannerPosition() const { return screen().banner().position; }
    bool bannerPersonalised() const { return screen().banner().personalised; }
    std::string showing() const {
        return screen().fullScreenShowing() ? adFormatName(screen().fullScreen().format) : "";
    }
    std::string showingNetwork() const { return screen().fullScreenShowing() ? screen().fullScreen().network : ""; }
    bool closable() const { return screen().closable(engine::Time::realtimeSinceStartup); }
    float secondsLeft() const { return screen().secondsLeft(engine::Time::realtimeSinceStartup); }
    // "network format" of every ad that reached the screen, in order ("primary banner", ...).
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (auto& a : screen().history()) out.push_back(a.network + " " + adFormatName(a.format));
        return out;
    }
    int shownCount() const { return static_cast<int>(screen().history().size()); }
    // The empty test must come first: back() needs at least one entry. With no ad shown yet the
    // answer is false.
    bool lastPersonalised() const { return !screen().history().empty() && screen().history().back().personalised; }
    // Summed over the whole history at each read, so there is no separate counter to keep in step.
    int rewardsEarned() const {
        int n = 0;
        for (auto& a : screen().history()) n += a.earned;
        return n;
    }
    // Both networks together: 2 requests on the primary and 3 on the secondary read as 5.
    int loads() const { return services().primaryAds().loadsRequested() + services().secondaryAds().loadsRequested(); }
    // Makes the same request as the back key in dispatchUi, but without testing first that an ad
    // covers the game; the result is the screen's own answer.
    bool Close() { return screen().requestClose(engine::Time::realtimeSinceStartup); }

    // These strings are the names scenarios use, as in "Ads.showing", so renaming one breaks the
    // scenarios that mention it. Close is a method because it acts; the rest only read.
    template <class V> void reflect(V& v) {
        v.property("bannerVisible", &AdsRecord::bannerVisible);
        v.property("bannerPosition", &AdsRecord::bannerPosition);
        v.property("bannerPersonalised", &AdsRecord::bannerPersonalised);
        v.property("showing", &AdsRecord::showing);
        v.property("showingNetwork", &AdsRecord::showingNetwork);
        v.property("closable", &AdsRecord::closable);
        v.property("secondsLeft", &AdsRecord::secondsLeft);
        v.property("shown", &AdsRecord::shown);
        v.property("shownCount", &AdsRecord::shownCount);
        v.property("lastPersonalised", &AdsRecord::lastPersonalised);
        v.property("rewardsEarned", &AdsRecord::rewardsEarned);
        v.property("loads", &AdsRecord::loads);
        v.method("Close", &AdsRecord::Close);
    }
};

// Flattens events and user properties into strings that a scenario can compare directly.
struct AnalyticsRecord {
    std::vector<std::string> eventNames() const {
        std::vector<std::string> out;
        for (auto& e : services().analytics().events()) out.push_back(e.name);
        return out;
    }
    // "name parameter=value" of every event this run.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        // An event "level_start" with parameter "level" and value "3" becomes "level_start
        // level=3".
        for (auto& e : services().analytics().events()) out.push_back(e.name + " " + e.parameter + "=" + e.value);
        return out;
    }
    std::vector<std::string> userProperties() const {
        std::vector<std::string> out;
        for (auto& p : services().analytics().properties()) out.push_back(p.name + "=" + p.value);
        return out;
    }
    int eventCount() const { return static_cast<int>(services().analytics().events().size()); }
    bool collectionEnabled() const { return services().analytics().collectionEnabled(); }

    template <class V> void reflect(V& v) {
        v.property("eventNames", &AnalyticsRecord::eventNames);
        v.property("events", &AnalyticsRecord::events);
        v.property("userProperties", &AnalyticsRecord::userProperties);
        v.property("eventCount", &AnalyticsRecord::eventCount);
        v.property("collectionEnabled", &AnalyticsRecord::collectionEnabled);
    }
};

// `scheduled`, `texts` and `states` all walk the same list in the same order, so index i means the
// same notification in each, and `count` is their common length. `channels` is a separate list
// with its own indices.
struct NotificationsRecord {
    int count() const { return static_cast<int>(services().notifications().scheduled().size()); }
    // "channel|title|text|icon|delay" of every scheduled notification.
    std::vector<std::string> scheduled() const {
        std::vector<std::string> out;
        for (auto& s : services().notifications().scheduled())
            out.push_back(fmt::format("{}|{}|{}|{}|{}", s.channel, s.notification.title, s.notification.text,
                                      s.notification.smallIcon, s.notification.delaySeconds));
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& s : services().notifications().scheduled()) out.push_back(s.notification.text);
        return out;
    }
    std::vector<std::string> channels() const {
        std::vector<std::string> out;
        for (auto& c : services().notifications().channels())
            out.push_back(fmt::format("{}|{}|{}|{}", c.id, c.name, c.description, c.importance));
        return out;
    }
    // "shown", "suppressed" or "pending" for each, in order.
    std::vector<std::string> states() const {
        std::vector<std::string> out;
        // "pending" is the fallback: any state other than Shown or Suppressed reads as that,
        // including one added to the enum later.
        for (auto& s : services().notifications().scheduled())
            out.push_back(s.state == ScheduledNotification::State::Shown        ? "shown"
                          : s.state == ScheduledNotification::State::Suppressed ? "suppressed"
                                                                                : "pending");
        return out;
    }

    template <class V> void reflect(V& v) {
        v.property("count", &NotificationsRecord::count);
        v.property("scheduled", &NotificationsRecord::scheduled);
        v.property("texts", &NotificationsRecord::texts);
        v.property("channels", &NotificationsRecord::channels);
        v.property("states", &NotificationsRecord::states);
    }
};

}  // namespace

// Static storage keeps the three records alive after this call. Their reflect() only names members
// and never calls services(), so registering does not itself need a running App.
void registerServiceGlobals() {
    static AdsRecord ads;
    static AnalyticsRecord analytics;
    static NotificationsRecord notifications;
    engine::registerGlobal("Ads", ads);
    engine::registerGlobal("Analytics", analytics);
    engine::registerGlobal("Notifications", notifications);
}

}  // namespace platform
