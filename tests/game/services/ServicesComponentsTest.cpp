// The game's analytics and reminder components over the services of their app.
#include <gtest/gtest.h>

#include "../../support/TempDataDir.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/math/Random.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/PushNotification.h"
#include "platform/Services.h"

namespace {

using namespace engine;
using game::AnalyticsEvents;
using game::PushNotification;

// Runs the components against a `ServicesSystem` whose analytics are kept in memory, so that the
// tests can read back what arrived there.
class ServicesComponentsTest : public ::testing::Test {
protected:
    ServicesComponentsTest() {
        settings.analyticsInMemory = true;
        app.addSystem<platform::ServicesSystem>(settings);
    }
    platform::Services& services() { return app.system<platform::ServicesSystem>()->services(); }
    // The texts go in before the component has had a frame; the reminder is sent during the
    // `app.frame` that follows each call.
    PushNotification& reminder(std::vector<std::string> texts) {
        SceneObject& o = app.scene().createObject("Reminder");
        auto& p = o.addComponent<PushNotification>();
        p.notificationValue = std::move(texts);
        return p;
    }

    // Members are built in this order and destroyed in reverse, so the data folder exists before
    // the app and its services and outlasts them.
    testsupport::TempDataDir data;
    platform::ServiceSettings settings;
    App app;
};

TEST_F(ServicesComponentsTest, AnEventSetsTheUserPropertyAndLogsTheEventUnderOneName) {
    app.scene().createObject("Analytics").addComponent<AnalyticsEvents>();
    AnalyticsEvents::Event("gameplay_12_completed", "gameplay_12_completed", "completed");  // before the check
    AnalyticsEvents::Event("mainmenu_ended", "mainmenu_ended", "started");
    AnalyticsEvents::Event("mainmenu_ended", "mainmenu_ended", "started");
    const auto& events = services().analytics().events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "gameplay_12_completed");
    EXPECT_EQ(events[0].parameter, "gameplay_12_completed");
    EXPECT_EQ(events[0].value, "completed");
    EXPECT_EQ(events[2].name, "mainmenu_ended") << "pressing play twice sends it twice";
    // Two of the three events share a name, which leaves two properties: a property is kept once
    // per name, an event once per call.
    ASSERT_EQ(services().analytics().properties().size(), 2u);
    EXPECT_EQ(services().analytics().properties()[0].value, "completed");
    // The events are stored although collection is still off, so logging does not wait for the
    // check. The switch is looked at again after a flush and one frame.
    EXPECT_FALSE(services().analytics().collectionEnabled());
    services().analytics().flush();
    app.frame(1.0 / 60);
    EXPECT_TRUE(services().analytics().collectionEnabled()) << "enabled once the check completes";
}

TEST_F(ServicesComponentsTest, AFailedDependencyCheckIsAnErrorAndCollectionIsEnabledAnyway) {
    settings.analyticsInMemory = false;
    // A folder under the database's name makes opening it fail. A second app is needed because the
    // fixture's own was already set up with the in-memory store.
    std::filesystem::create_directories(dataDir() / "Analytics.db");  // no database can be opened
    App other;
    other.addSystem<platform::ServicesSystem>(settings);
    LogCapture log;
    other.scene().createObject("Analytics").addComponent<AnalyticsEvents>();
    auto& analytics = other.system<platform::ServicesSystem>()->services().analytics();
    analytics.flush();
    other.frame(1.0 / 60);
    EXPECT_EQ(log.count(LogLevel::Error, "Could not resolve all analytics dependencies: UnavailableOther"), 1);
    EXPECT_TRUE(analytics.collectionEnabled());
}

TEST_F(ServicesComponentsTest, EachStartSchedulesOneReminderOnTheDefaultChannel) {
    LogCapture log;
    reminder({"Only text"});
    app.frame(1.0 / 60);
    reminder({"Only text"});
    app.frame(1.0 / 60);
    const auto& scheduled = services().notifications().scheduled();
    ASSERT_EQ(scheduled.size(), 2u) << "two starts within 20 s: two reminders";
    for (auto& s : scheduled) {
        EXPECT_EQ(s.channel, "channel_id");
        EXPECT_EQ(s.notification.text, "Only text");
        EXPECT_EQ(s.notification.title, "MotoStunt");
        EXPECT_EQ(s.notification.smallIcon, "a1");
        EXPECT_FLOAT_EQ(s.notification.delaySeconds, 20);
    }
    const auto& channel = services().notifications().channels().at(0);
    EXPECT_EQ(channel.name, "Default Channel");
    EXPECT_EQ(channel.description, "Generic notifications");
    EXPECT_EQ(channel.importance, 3);
    EXPECT_EQ(log.count("Sended Notification"), 2);
}

TEST_F(ServicesComponentsTest, TheTextIsPickedAtRandomAndAnEmptyListSendsNothing) {
    Random::seed(3);
    std::set<std::string> seen;
    // Forty even picks from three texts would miss one of them with a chance of about 3 *
    // (2/3)^40, under one in a million, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 40; ++i) {
        reminder({"a", "b", "c"});
        app.frame(1.0 / 60);
    }
    for (auto& s : services().notifications().scheduled()) seen.insert(s.notification.text);
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    // The earlier 40 reminders stay listed, so the empty list is judged by the count not moving
    // rather than by an empty schedule.
    const size_t before = services().notifications().scheduled().size();
    reminder({});
    app.frame(1.0 / 60);
    EXPECT_EQ(services().notifications().scheduled().size(), before);
}

}  // namespace
