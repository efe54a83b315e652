// Stopping a sequence while it waits on a condition, in every way a sequence can be stopped, with
// conditions that capture the frame's locals by reference or own heap memory by value. The faults
// these catch are use-after-free: run them under the sanitizer build to see them as crashes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/App.h"

using namespace engine;

namespace {

class Waiter : public Behaviour {
public:
    ENGINE_TYPE(Waiter)
};

// What the condition sees and does; `onPoll` runs inside the condition, once.
struct Probe {
    std::function<void()> onPoll;
    bool ready = false;
    bool resumed = false;
    int polls = 0;
    size_t seen = 0;
    SequenceHandle self;

    bool poll(const std::string& captured) {
        ++polls;
        if (onPoll) std::exchange(onPoll, nullptr)();
        seen = captured.size();  // the captures are read after the hook ran
        return ready;
    }
};

// How the condition holds what it reads. Small captures sit inside the std::function, larger ones
// on the heap; both are written inline. A condition that owns heap memory by value is passed by
// name: see WaitUntil for why.
enum class Capture { SmallByReference, LargeByReference, OwningByValue };

// `token` tells the test when the condition's captures are gone.
Sequence waitOn(Probe& p, Capture capture, std::shared_ptr<int> token) {
    std::string local(64, 'r');
    int extra = 0;
    co_await NextFrame{};
    switch (capture) {
        case Capture::SmallByReference: co_await WaitUntil{[&local, &p] { return p.poll(local); }}; break;
        case Capture::LargeByReference:
            co_await WaitUntil{[&local, &p, &extra] { return p.poll(local) && extra == 0; }};
            break;
        case Capture::OwningByValue: {
            auto ready = [text = std::string(64, 'v'), token = std::move(token), &p] { return p.poll(text); };
            co_await WaitUntil{ready};
            break;
        }
    }
    p.resumed = true;
}

enum class StopBy {
    Handle,
    StopAll,
    Deactivate,
    Destroy,
    ConditionStopsItself,
    ConditionDeactivates,
    ConditionDestroys,
    ConditionStartsMany,  // not a stop: the slot list grows while the condition runs
};

struct Case {
    const char* name;
    StopBy by;
    bool stops;
};

const Case kCases[] = {
    {"stopCoroutine from outside", StopBy::Handle, true},
    {"stopAllCoroutines from outside", StopBy::StopAll, true},
    {"deactivating the owner", StopBy::Deactivate, true},
    {"destroying the owner", StopBy::Destroy, true},
    {"the condition stops its own sequence", StopBy::ConditionStopsItself, true},
    {"the condition deactivates the owner", StopBy::ConditionDeactivates, true},
    {"the condition destroys the owner", StopBy::ConditionDestroys, true},
    {"the condition starts many sequences", StopBy::ConditionStartsMany, false},
};

Sequence idle() {
    for (;;) co_await NextFrame{};
}

TEST(WaitUntilStop, EveryWayToStopAWaitingSequenceIsSafeWithAnyCondition) {
    for (const Case& c : kCases) {
        for (Capture capture : {Capture::SmallByReference, Capture::LargeByReference, Capture::OwningByValue}) {
            SCOPED_TRACE(std::string(c.name) + ", capture kind " + std::to_string(static_cast<int>(capture)));
            App app;
            Waiter& w = app.scene().createObject("W").addComponent<Waiter>();
            Waiter& other = app.scene().createObject("O").addComponent<Waiter>();
            auto token = std::make_shared<int>(0);
            std::weak_ptr<int> watch = token;
            Probe p;
            p.self = w.startCoroutine(waitOn(p, capture, std::move(token)));
            app.runFrames(3, 0.016);  // now waiting, polled at least once
            ASSERT_GT(p.polls, 0);
            ASSERT_TRUE(p.self.running());

            switch (c.by) {
                case StopBy::Handle: w.stopCoroutine(p.self); break;
                case StopBy::StopAll: w.stopAllCoroutines(); break;
                case StopBy::Deactivate: w.object().setActive(false); break;
                case StopBy::Destroy: app.scene().destroy(w.object()); break;
                case StopBy::ConditionStopsItself:
                    p.onPoll = [&] {
                        w.stopCoroutine(p.self);
                        p.ready = true;  // satisfied, yet stopped: it must not go on
                    };
                    break;
                case StopBy::ConditionDeactivates:
                    p.onPoll = [&] {
                        w.object().setActive(false);
                        p.ready = true;
                    };
                    break;
                case StopBy::ConditionDestroys:
                    p.onPoll = [&] {
                        app.scene().destroy(w.object());
                        p.ready = true;
                    };
                    break;
                case StopBy::ConditionStartsMany:
                    p.onPoll = [&] {
                        for (int i = 0; i < 200; ++i) other.startCoroutine(idle());
                        p.ready = true;
                    };
                    break;
            }
            app.runFrames(3, 0.016);

            EXPECT_EQ(p.seen, 64u);
            EXPECT_EQ(p.resumed, !c.stops);
            EXPECT_FALSE(p.self.running());
            if (capture == Capture::OwningByValue) {
                EXPECT_TRUE(watch.expired()) << "the condition outlived its sequence";
            }
            other.stopAllCoroutines();
            EXPECT_EQ(app.scheduler().runningCount(), 0u);
        }
    }
}

// The body stops itself and then waits: the frame and the condition are released once it suspends.
Sequence stopThenWait(Behaviour& self, Probe& p, std::shared_ptr<int> token) {
    std::string local(64, 'r');
    co_await NextFrame{};
    self.stopCoroutine(p.self);
    auto ready = [&local, token = std::move(token), &p] { return p.poll(local); };
    co_await WaitUntil{ready};
    p.resumed = true;
}

TEST(WaitUntilStop, ABodyThatStopsItselfBeforeWaitingNeverPollsOrResumes) {
    App app;
    Waiter& w = app.scene().createObject("W").addComponent<Waiter>();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    Probe p;
    p.ready = true;
    p.self = w.startCoroutine(stopThenWait(w, p, std::move(token)));
    app.runFrames(3, 0.016);
    EXPECT_EQ(p.polls, 0);
    EXPECT_FALSE(p.resumed);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(app.scheduler().runningCount(), 0u);
}

// A condition that stops its own sequence and starts another in the same call: the new one (which
// may take over the freed slot) must neither lose its condition nor be resumed in the other's place.
TEST(WaitUntilStop, AConditionThatStopsItselfDoesNotDisturbTheSequenceThatTakesItsSlot) {
    App app;
    Waiter& w = app.scene().createObject("W").addComponent<Waiter>();
    Probe first, second;
    first.self = w.startCoroutine(waitOn(first, Capture::OwningByValue, nullptr));
    app.runFrames(2, 0.016);
    first.onPoll = [&] {
        w.stopCoroutine(first.self);
        second.self = w.startCoroutine(waitOn(second, Capture::OwningByValue, nullptr));
        first.ready = true;
    };
    app.runFrames(3, 0.016);
    EXPECT_FALSE(first.resumed);
    EXPECT_GT(second.polls, 0);
    EXPECT_FALSE(second.resumed);
    EXPECT_TRUE(second.self.running());
    second.ready = true;
    app.frame(0.016);
    EXPECT_TRUE(second.resumed);
}

}  // namespace
