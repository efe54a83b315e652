#include <gtest/gtest.h>

#include <vector>

#include "engine/core/App.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class Host : public Behaviour {
public:
    ENGINE_TYPE(Host)
};

struct SequenceTest : ::testing::Test {
    App app;
    Host& host(const char* name = "H") { return app.scene().createObject(name).addComponent<Host>(); }
    // Frames of 0.1 s real time until `done` or `maxFrames`; returns the frames it took.
    int framesUntil(const bool& done, int maxFrames = 1000) {
        for (int i = 1; i <= maxFrames; ++i) {
            app.frame(0.1);
            if (done) return i;
        }
        return -1;
    }
};

Sequence waitScaled(float s, bool& done) {
    co_await WaitForSeconds{s};
    done = true;
}
Sequence waitReal(float s, bool& done) {
    co_await WaitForSecondsRealtime{s};
    done = true;
}

struct WaitCase {
    float timeScale;
    bool realtime;
    int expectedFrames;  // -1: never within the limit
};

TEST_F(SequenceTest, ScaledAndRealWaitsUnderTimeScales) {
    const WaitCase cases[] = {
        {1.0f, false, 10}, {2.0f, false, 5}, {0.1f, false, 100}, {0.0f, false, -1},
        {0.0f, true, 10},  {0.1f, true, 10}, {2.0f, true, 10},
    };
    for (const WaitCase& c : cases) {
        App fresh;  // each case on a clean clock
        Time::timeScale = c.timeScale;
        Host& h = fresh.scene().createObject("H").addComponent<Host>();
        bool done = false;
        h.startCoroutine(c.realtime ? waitReal(1.0f, done) : waitScaled(1.0f, done));
        int frames = -1;
        for (int i = 1; i <= 300; ++i) {
            fresh.frame(0.1);
            if (done) {
                frames = i;
                break;
            }
        }
        // 0.1 s frames accumulate rounding: allow one frame either way.
        if (c.expectedFrames < 0) EXPECT_EQ(frames, -1) << "scale " << c.timeScale << " realtime " << c.realtime;
        else EXPECT_NEAR(frames, c.expectedFrames, 1) << "scale " << c.timeScale << " realtime " << c.realtime;
    }
}

Sequence ticker(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame{};
    }
}

TEST_F(SequenceTest, RunsSynchronouslyUntilTheFirstWait) {
    int ticks = 0;
    host().startCoroutine(ticker(ticks));
    EXPECT_EQ(ticks, 1);
    app.frame(0.016);
    EXPECT_EQ(ticks, 2);
}

TEST_F(SequenceTest, OwnerDeactivationStopsItEvenWhenTheBodyBelongsToAnotherObject) {
    Host& a = host("A");
    Host& b = host("B");
    int ticks = 0;
    // The body "belongs" to A (captures A's state) but B starts it: B owns it.
    auto body = [&a](int& t) -> Sequence {
        for (;;) {
            ++t;
            (void)a;
            co_await NextFrame{};
        }
    };
    b.startCoroutine(body(ticks));
    app.runFrames(3, 0.016);
    EXPECT_EQ(ticks, 4);
    a.object().setActive(false);  // A going away does not matter
    app.runFrames(2, 0.016);
    EXPECT_EQ(ticks, 6);
    b.object().setActive(false);
    app.runFrames(2, 0.016);
    EXPECT_EQ(ticks, 6);
    b.object().setActive(true);  // stopped for good, not paused
    app.runFrames(2, 0.016);
    EXPECT_EQ(ticks, 6);
}

// The body switches its own object off: the rest of the body up to the next wait still runs (the
// frame must not be freed under it), and it never resumes after that.
Sequence switchSelfOff(Behaviour& self, int& after, int& resumed) {
    co_await NextFrame{};
    self.object().setActive(false);
    ++after;
    co_await NextFrame{};
    ++resumed;
}

TEST_F(SequenceTest, DeactivatingItsOwnObjectFromInsideTheBodyIsSafe) {
    Host& h = host();
    int after = 0, resumed = 0;
    SequenceHandle seq = h.startCoroutine(switchSelfOff(h, after, resumed));
    app.runFrames(3, 0.016);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(resumed, 0);
    EXPECT_FALSE(seq.running());
    EXPECT_EQ(app.scheduler().runningCount(), 0u);
    h.object().setActive(true);
    int ticks = 0;
    h.startCoroutine(ticker(ticks));  // the freed slot is reused cleanly
    app.runFrames(2, 0.016);
    EXPECT_EQ(ticks, 3);
}

TEST_F(SequenceTest, DisablingTheOwnerComponentDoesNotStopIt) {
    Host& h = host();
    int ticks = 0;
    h.startCoroutine(ticker(ticks));
    h.setEnabled(false);
    app.runFrames(3, 0.016);
    EXPECT_EQ(ticks, 4);
}

TEST_F(SequenceTest, DestroyingTheOwnerStopsIt) {
    Host& h = host();
    int ticks = 0;
    h.startCoroutine(ticker(ticks));
    app.scene().destroy(h.object());
    app.runFrames(3, 0.016);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(app.scheduler().runningCount(), 0u);
}

Sequence inner(std::vector<int>& order) {
    order.push_back(1);
    co_await WaitForSeconds{0.5f};
    order.push_back(2);
}
Sequence outer(Behaviour& owner, std::vector<int>& order) {
    co_await owner.startCoroutine(inner(order));
    order.push_back(3);
    co_await WaitUntil{[&order] { return order.size() >= 4; }};
    order.push_back(5);
}

TEST_F(SequenceTest, WaitsForAnotherSequenceAndForConditions) {
    Host& h = host();
    std::vector<int> order;
    h.startCoroutine(outer(h, order));
    app.runFrames(10, 0.1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    order.push_back(4);
    app.frame(0.1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

Sequence fixedCounter(int& n) {
    for (;;) {
        co_await WaitForFixedUpdate{};
        ++n;
    }
}

Sequence zeroWaits(bool realtime, int& ticks) {
    // Bounded so a fault shows as a count, not as a hung frame.
    for (int i = 0; i < 100; ++i) {
        ++ticks;
        if (realtime) co_await WaitForSecondsRealtime{0.0f};
        else co_await WaitForSeconds{0.0f};
    }
}

TEST_F(SequenceTest, AZeroSecondWaitInALoopGoesOnOncePerFrame) {
    for (bool realtime : {false, true}) {
        int ticks = 0;
        Host& h = host();
        h.startCoroutine(zeroWaits(realtime, ticks));
        EXPECT_EQ(ticks, 1) << "realtime " << realtime;
        app.frame(0.1);
        EXPECT_EQ(ticks, 2) << "realtime " << realtime;
        app.frame(0.1);
        EXPECT_EQ(ticks, 3) << "realtime " << realtime;
        h.object().setActive(false);  // its sequence must not outlive `ticks`
    }
}

TEST_F(SequenceTest, FixedWaitsResumeOncePerFixedStep) {
    int n = 0;
    host().startCoroutine(fixedCounter(n));
    app.frame(0.1);  // five 0.02 s steps
    EXPECT_EQ(n, 5);
    Time::timeScale = 0;
    app.frame(0.1);
    EXPECT_EQ(n, 5);
}

TEST_F(SequenceTest, RepeatingCallWithZeroDelayFiresInTheSameFrameThenEveryPeriod) {
    Host& h = host();
    int calls = 0;
    app.frame(0.1);
    h.invokeRepeating(
        "Tick", [&] { ++calls; }, 0.0f, 1.0f);
    EXPECT_EQ(calls, 0);
    app.frame(0.1);  // same frame's timed-call pass
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(h.isInvoking("Tick"));
    app.runFrames(10, 0.1);  // one more scaled second
    EXPECT_EQ(calls, 2);
    h.cancelInvoke();
    EXPECT_FALSE(h.isInvoking("Tick"));
    app.runFrames(30, 0.1);
    EXPECT_EQ(calls, 2);
}

TEST_F(SequenceTest, DelayedCallRunsOnceInScaledTime) {
    Host& h = host();
    int calls = 0;
    h.invoke(
        "Later", [&] { ++calls; }, 0.5f);
    Time::timeScale = 0.5f;
    app.runFrames(9, 0.1);  // 0.45 scaled seconds
    EXPECT_EQ(calls, 0);
    app.runFrames(2, 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(h.isInvoking("Later"));
    app.runFrames(20, 0.1);
    EXPECT_EQ(calls, 1);
}

}  // namespace
