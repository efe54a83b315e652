/*
 * Drives an App by hand, one frame at a time, and checks the order in which components receive
 * their hooks. Recorder components append "<object>.<hook>" to one global journal, which the
 * fixture empties before a test and take() empties again after it has been read, so an expectation
 * covers just what happened since the last take(). Some hooks run inside the call that causes
 * them, such as addComponent or setActive, while start, update and the end of a destroyed object
 * wait for app.frame(). The later tests check poses, look-ups, references and scene loads
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Global because hooks from different objects have to land in one sequence; their order across
// objects is what the tests compare.
std::vector<std::string> journal;

// Writes every hook it receives as "<object>.<hook>".
class Recorder : public Behaviour {
public:
    ENGINE_TYPE(Recorder)
    std::function<void(Recorder&)> onUpdate;
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    // Notes itself before calling onUpdate, so whatever the callback sets off appears after this
    // "update" in the journal.
    void update() override {
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void note(const char* hook) { journal.push_back(name() + "." + hook); }
};

struct LifecycleTest : ::testing::Test {
    App app;
    // The journal outlives the App of a test, so entries left by an earlier test are dropped here.
    void SetUp() override { journal.clear(); }
    // Adding the component to an active object runs awake and enable before this returns. Tests
    // that don't care about those two call take() right after.
    Recorder& make(const char* name, Transform* parent = nullptr) {
        return app.scene().createObject(name, parent).addComponent<Recorder>();
    }
    // The exchange hands over the entries and leaves the journal empty in one step.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
};

using J = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    make("A");
    EXPECT_EQ(take(), (J{"A.awake", "A.enable"}));
    app.frame(0.016);
    app.frame(0.016);
    EXPECT_EQ(take(), (J{"A.start", "A.update", "A.update"}));
}

TEST_F(LifecycleTest, InactiveParentHoldsBackChildrenUntilActivated) {
    SceneObject& parent = app.scene().createObject("P");
    parent.setActive(false);
    // The child is active itself but its parent is not, so it gets neither awake nor enable, and
    // the frame below brings no start or update.
    make("C", &parent.transform());
    app.frame(0.016);
    EXPECT_TRUE(take().empty());
    // The held-back hooks run inside setActive: no frame passes before they are expected.
    parent.setActive(true);
    EXPECT_EQ(take(), (J{"C.awake", "C.enable"}));
    parent.setActive(false);
    parent.setActive(true);
    EXPECT_EQ(take(), (J{"C.disable", "C.enable"}));  // awake only once
    app.frame(0.016);
    EXPECT_EQ(take(), (J{"C.start", "C.update"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotStartUntilEnabled) {
    SceneObject& loaded = [&]() -> SceneObject& {
        // Between beginBuild and endBuild the hooks are held back, which lets the component be
        // disabled before it has awoken. Outside a build, addComponent would already have run
        // awake and enable. makeLive then delivers the awake alone.
        app.scene().beginBuild();
        SceneObject& l = app.scene().createObject("L");
        l.addComponent<Recorder>().setEnabled(false);
        app.scene().endBuild();
        return l;
    }();
    app.scene().makeLive(loaded);
    EXPECT_EQ(take(), (J{"L.awake"}));
    app.frame(0.016);
    EXPECT_TRUE(take().empty());
    loaded.getComponent<Recorder>()->setEnabled(true);
    app.frame(0.016);
    EXPECT_EQ(take(), (J{"L.enable", "L.start", "L.update"}));
}

TEST_F(LifecycleTest, CopyMadeDuringUpdateIsAwakeBeforeTheCallReturns) {
    Recorder& spawner = make("S");
    take();
    bool awakeSeenOnReturn = false;
    spawner.onUpdate = [&](Recorder& self) {
        // Copies once, in the first frame; without this test the second frame would make another
        // copy and add its hooks to the journal.
        if (Time::frameCount != 1) return;
        SceneObject& copy = app.instantiate([](Scene& s) -> SceneObject& {
            SceneObject& c = s.createObject("T(Clone)");
            c.addComponent<Recorder>();
            return c;
        });
        // Read while still inside the update, so the copy's hooks must have run within instantiate
        // and not later in the frame.
        awakeSeenOnReturn = journal.back() == "T(Clone).enable";
        (void)copy;
        (void)self;
    };
    app.frame(0.016);
    app.frame(0.016);
    EXPECT_TRUE(awakeSeenOnReturn);
    // The copy starts before its first update, in the next frame.
    EXPECT_EQ(take(), (J{"S.start", "S.update", "T(Clone).awake", "T(Clone).enable", "T(Clone).start", "S.update",
                         "T(Clone).update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndHidesTheObjectAtOnce) {
    Recorder& a = make("A");
    make("B", &a.transform());
    app.frame(0.016);
    take();
    // Destroying A takes its child B along: both vanish from find at once but stay in the scene
    // until the frame ends.
    app.scene().destroy(a.object());
    EXPECT_EQ(app.find("A"), nullptr);
    EXPECT_EQ(app.find("B"), nullptr);
    EXPECT_TRUE(take().empty());  // nothing until the end of the frame
    app.frame(0.016);
    // Destroyed during the frame: no update for them, then disable and destroy at the end.
    EXPECT_EQ(take(), (J{"A.disable", "B.disable", "A.destroy", "B.destroy"}));
    EXPECT_EQ(app.scene().objectCount(), 0u);
}

// Stands in for the physics dispatch: calls a hook from inside the fixed step.
struct CallbackSystem : System {
    std::function<void()> onStep;
    void fixedStep(float) override {
        if (onStep) onStep();
        // Cleared after the call, so the callback fires once even when more fixed steps follow.
        onStep = nullptr;
    }
};

TEST_F(LifecycleTest, DestroyDuringAStepCallbackSkipsTheRestOfTheFrame) {
    Recorder& victim = make("V");
    Recorder& other = make("O");
    app.frame(0.016);
    take();
    auto& sys = app.addSystem<CallbackSystem>();
    sys.onStep = [&] { app.scene().destroy(victim.object()); };
    // 0.02 s is a whole fixed step, so the callback runs in this frame, ahead of the update pass.
    app.frame(0.02);
    // The victim gets no update after the callback, then disable and destroy at the frame's end.
    EXPECT_EQ(take(), (J{"O.update", "V.disable", "V.destroy"}));
    EXPECT_EQ(app.find("V"), nullptr);
    (void)other;
}

TEST_F(LifecycleTest, StaleReferenceReadsNullAfterDestroy) {
    Recorder& a = make("A");
    Ref<Recorder> ref(&a);
    Ref<SceneObject> obj(&a.object());
    app.scene().destroy(a.object());
    EXPECT_TRUE(ref);  // still in memory until the end of the frame
    app.frame(0.016);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    make("B");  // reuses the slot with a new generation
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, UpdateOrderIsFirstEnabledOrder) {
    Recorder& a = make("A");
    Recorder& b = make("B");
    // Were the place taken anew on enabling, A would now run after B.
    a.setEnabled(false);
    a.setEnabled(true);  // re-enabling keeps its place
    app.frame(0.016);
    take();
    app.frame(0.016);
    EXPECT_EQ(take(), (J{"A.update", "B.update"}));
    (void)b;
}

// Behaviours without an update of their own sit between the others, and one is moved to the
// persistent scene during the pass: every other update still runs once a frame, in order.
class Quiet : public Behaviour {
public:
    ENGINE_TYPE(Quiet)
};

TEST_F(LifecycleTest, PassesRunEachUpdateOnceWhenTheListChangesDuringThem) {
    Recorder& a = make("A");
    app.scene().createObject("Q1").addComponent<Quiet>();
    Recorder& b = make("B");
    app.scene().createObject("Q2").addComponent<Quiet>();
    make("C");
    app.frame(0.016);
    app.frame(0.016);
    take();
    a.onUpdate = [&](Recorder&) {
        // Two frames have run, so this fires in the third, while the update pass is under way and
        // B's turn is still to come.
        if (Time::frameCount == 3) app.markPersistent(b.object());
    };
    app.frame(0.016);
    J updates = take();
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "A.update"), 1);
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "C.update"), 1);
    // B may run or miss its turn in the frame of the move; what must not happen is two updates,
    // one from each scene's list.
    EXPECT_LE(std::count(updates.begin(), updates.end(), "B.update"), 1);
    app.frame(0.016);
    EXPECT_EQ(take(), (J{"B.update", "A.update", "C.update"})) << "the moved one runs with the persistent scene";
    make("D");
    take();
    app.frame(0.016);
    // D's start comes before all the updates, even that of B in the persistent scene, while its
    // own update goes to the end.
    EXPECT_EQ(take(), (J{"D.start", "B.update", "A.update", "C.update", "D.update"}));
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPose) {
    SceneObject& p = app.scene().createObject("P");
    p.transform().setPosition({10, 0, 0});
    p.transform().setEulerAngles({0, 90, 0});
    SceneObject& c = app.scene().createObject("C");
    c.transform().setPosition({1, 2, 3});
    // The parent sits at x = 10 and is turned by 90 degrees, so the child's local pose must change
    // for its world pose to stay: its offset from the parent is (-9, 2, 3) before the turn is
    // undone.
    c.transform().setParent(&p.transform());
    EXPECT_TRUE(math::approxEqual(c.transform().position(), Vec3(1, 2, 3)));
    EXPECT_NEAR(c.transform().eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_EQ(p.transform().childCount(), 1);
    EXPECT_EQ(app.scene().roots().size(), 1u);
    EXPECT_EQ(app.find("P/C"), &c);
    EXPECT_EQ(app.find("/C"), nullptr);  // no longer a root
}

TEST_F(LifecycleTest, PersistentObjectsSurviveASceneLoad) {
    app.registerScene("Next", [](Scene& s) {
        s.createObject("Fresh").addComponent<Recorder>();
        return true;
    });
    Recorder& keep = make("Keep");
    make("Gone");
    app.markPersistent(keep.object());
    app.frame(0.016);
    take();
    // The load takes effect at the end of the next frame: both old objects still update, then Gone
    // is torn down, and after that Fresh awakes. Fresh has no start yet because the frame's passes
    // are over.
    app.loadScene("Next");
    app.frame(0.016);
    J j = take();
    EXPECT_EQ(j, (J{"Keep.update", "Gone.update", "Gone.disable", "Gone.destroy", "Fresh.awake", "Fresh.enable"}));
    EXPECT_EQ(app.scene().name(), "Next");
    EXPECT_NE(app.find("Keep"), nullptr);
    EXPECT_EQ(app.find("Gone"), nullptr);
}

TEST_F(LifecycleTest, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    app.registerScene("Next", [](Scene& s) {
        s.createObject("Fresh");
        return true;
    });
    auto op = app.loadSceneAsync("Next");
    // Cleared before a frame runs, so the load cannot activate first. It then waits at 0.9 however
    // many frames pass, and one frame is enough once the flag is set again.
    op->allowSceneActivation = false;
    app.runFrames(10, 0.016);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(app.find("Fresh"), nullptr);
    op->allowSceneActivation = true;
    app.frame(0.016);
    EXPECT_TRUE(op->isDone);
    EXPECT_NE(app.find("Fresh"), nullptr);
}

TEST_F(LifecycleTest, LookUpsByTagAndTypeSeeActiveObjectsOnly) {
    Recorder& a = make("A");
    a.object().tag = "Player";
    EXPECT_EQ(app.findWithTag("Player"), &a.object());
    EXPECT_EQ(app.findObjectOfType<Recorder>(), &a);
    a.object().setActive(false);
    EXPECT_EQ(app.findWithTag("Player"), nullptr);
    EXPECT_EQ(app.findObjectOfType<Recorder>(), nullptr);
    // Unlike the App look-ups above, findAnyByName also returns inactive objects.
    EXPECT_EQ(app.scene().findAnyByName("A"), &a.object());
}

}  // namespace
