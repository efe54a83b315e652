// Local notifications: recorded when scheduled, posted at the fire time only while the game's
// window does not have the focus.
#include "platform/notify/NotificationService.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace {

using platform::ScheduledNotification;

// Drives NotificationService with times passed to update, so no test waits for a real delay, and
// with a poster that records into a vector instead of showing anything. A reminder needs its
// channel registered first, then sendNotification, then update, after which its outcome is read
// from scheduled(). The last test goes round the service and calls the desktop poster directly,
// judging it by the captured log.
struct RecordingPoster : platform::NotificationPoster {
    // Borrowed: the vector must outlive the service that owns this poster.
    std::vector<std::string>* posted;
    explicit RecordingPoster(std::vector<std::string>* p) : posted(p) {}
    void post(const std::string& title, const std::string& text, const std::string& icon) override {
        // One joined string lets a single comparison check all three texts and their order.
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
        // Just short of the delay of 20, so the reminder must still be pending; the next call
        // lands exactly on it.
        service.update(19.9, focused);
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(service.scheduled()[0].state, ScheduledNotification::State::Pending);
        service.update(20.0, focused);
        // A later update must not handle the reminder again: unfocused, the count stays at 1 and
        // not 2.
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
    // The refused call above used up no id, so the first accepted one is still 1.
    EXPECT_EQ(service.sendNotification({"t", "x", "a1", 20}, "channel_id"), 1);
    service.update(1e9, false);  // record only: nothing to post to, nothing breaks
    EXPECT_EQ(service.scheduled()[0].state, ScheduledNotification::State::Shown);
}

// libnotify is opened at the first post, not at start. Installed, a post to a bus that is not
// there shows nothing and says nothing; missing, posts show nothing and one warning says why.
TEST(DesktopPosterTest, LibnotifyIsOpenedAtTheFirstPostAndItsAbsenceIsOneWarning) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old is only tested
    // for null.
    const std::string kept = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=motostunt-test-no-such-bus", 1);
    for (const char* library : {platform::kNotifyLibrary, "libnotify-not-installed.so.4"}) {
        SCOPED_TRACE(library);
        engine::LogCapture log;
        auto poster = platform::makeDesktopPoster(library);
        ASSERT_NE(poster, nullptr);
        poster->post("MotoStunt", "Come back", "a1");
        // The second post shows that a missing library is reported once, not once per post.
        poster->post("MotoStunt", "Come back", "a1");
        poster.reset();  // joins the posts
        // Compares pointers, not text, which works because the loop holds the constant itself. The
        // first pass expects libnotify on the machine running the test.
        const bool installed = library == platform::kNotifyLibrary;
        ASSERT_EQ(log.lines().size(), installed ? 0u : 1u);
        if (!installed) {
            EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
            EXPECT_NE(log.lines()[0].text.find(library), std::string::npos) << log.lines()[0].text;
        }
    }
    // A variable that was absent is removed again, since an empty value is not the same as none.
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
