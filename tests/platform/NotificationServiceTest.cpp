// Local notifications: recorded when scheduled, posted at the fire time only while the game's
// window does not have the focus.
#include "platform/notify/NotificationService.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace {

using platform::ScheduledNotification;

struct RecordingPoster : platform::NotificationPoster {
    std::vector<std::string>* posted;
    explicit RecordingPoster(std::vector<std::string>* p) : posted(p) {}
    void post(const std::string& title, const std::string& text, const std::string& icon) override {
        posted->push_back(title + "|" + text + "|" + icon);
    }
};

TEST(NotificationServiceTest, AReminderIsPostedAtItsFireTimeOnlyForAPlayerWhoHasLeft) {
    engine::Time::reset();
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        std::vector<std::string> posted;
        platform::NotificationService service(std::make_unique<RecordingPoster>(&posted));
        service.registerChannel({"channel_id", "Default Channel", "Generic notifications", 3});
        EXPECT_EQ(service.sendNotification({"MotoStunt", "Come back", "a1", 20}, "channel_id"), 1);
        service.update(19.9, focused);
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(service.scheduled()[0].state, ScheduledNotification::State::Pending);
        service.update(20.0, focused);
        service.update(40.0, focused);
        EXPECT_EQ(posted.size(), focused ? 0u : 1u) << "posted once at most";
        EXPECT_EQ(service.scheduled()[0].state,
                  focused ? ScheduledNotification::State::Suppressed : ScheduledNotification::State::Shown);
        if (!focused) {
            EXPECT_EQ(posted[0], "MotoStunt|Come back|a1");
        }
    }
}

TEST(NotificationServiceTest, AnUnknownChannelSchedulesNothingAndRegisteringAgainReplacesTheChannel) {
    platform::NotificationService service(nullptr);
    engine::LogCapture log;
    EXPECT_EQ(service.sendNotification({"t", "x", "a1", 20}, "channel_id"), -1);
    EXPECT_TRUE(service.scheduled().empty());
    EXPECT_EQ(log.lines().size(), 1u);
    service.registerChannel({"channel_id", "Old", "", 3});
    service.registerChannel({"channel_id", "Default Channel", "Generic notifications", 3});
    ASSERT_EQ(service.channels().size(), 1u);
    EXPECT_EQ(service.channels()[0].name, "Default Channel");
    EXPECT_EQ(service.sendNotification({"t", "x", "a1", 20}, "channel_id"), 1);
    service.update(1e9, false);  // record only: nothing to post to, nothing breaks
    EXPECT_EQ(service.scheduled()[0].state, ScheduledNotification::State::Shown);
}

}  // namespace
