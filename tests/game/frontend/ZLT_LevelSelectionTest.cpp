/*
 * Runs the level-selection controller on a panel assembled in code and checks button order, locks,
 * markers and the start of a level. A test adds its buttons and sets the mode or the save before
 * the first frame, because the controller collects and draws the buttons in that frame. From then
 * on the helpers read the controller's own button list, so they give nothing useful before a frame
 * has run.
 */
#include "game/frontend/ZLT_LevelSelection.h"

#include "tests/game/frontend/FrontendFixture.h"

namespace frontendtest {
namespace {

using game::ZLT_LevelSelection;

// A level-selection panel built in code: buttons named as authored, each with the two markers,
// the lock overlay and a number text.
class LevelPanel : public FrontendFixture {
public:
    ZLT_LevelSelection* ls = nullptr;
    SceneObject* panel = nullptr;

    LevelPanel() { reset(); }
    // A fresh controller and panel; its start (caching and drawing the buttons) runs next frame.
    void reset() {
        ls = &with<ZLT_LevelSelection>("LevelSelection");
        panel = &object("Levels");
        ls->LevelsPanel = panel;
        ls->LoadingScreen = &object("Loading", nullptr, false);
        ls->PlayableLevels = 6;
    }
    // The first three children are found by position in child(): 0 the marker, 1 the newest
    // marker, 2 the lock. Changing the order here changes what the checks look at.
    void addButtons(const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            SceneObject& b = object(n, panel);
            b.addComponent<Button>();
            object("Marker", &b);
            object("Newest", &b);
            object("Lock", &b);
            with<Text>("Number", &b);
        }
    }
    void addButtons(int count) {
        for (int i = 1; i <= count; ++i) addButtons({std::to_string(i)});
    }
    // Levels count from 1 and the list from 0. A level without a button makes at() throw instead
    // of reading past the end.
    Button& button(int level) { return *ls->LevelButtons.at(static_cast<size_t>(level - 1)).get(); }
    bool child(int level, int index) {
        return button(level).object().transform().getChild(index)->object().activeSelf();
    }
    // "o" open, "x" locked, per button in level order.
    std::string locks() {
        std::string out;
        for (auto& b : ls->LevelButtons) out += b->interactable() ? 'o' : 'x';
        return out;
    }
};

TEST_F(LevelPanel, ButtonsAreNumberedInTheOrderOfTheirNames) {
    // Sorting these as text would put "10" before "2", so only an order by number gives 1, 2, 10.
    addButtons({"10", "2", "1"});
    ls->Locked = false;
    frame();
    ASSERT_EQ(ls->LevelButtons.size(), 3u);
    EXPECT_EQ(button(1).object().name, "1");
    EXPECT_EQ(button(2).object().name, "2");
    EXPECT_EQ(button(3).object().name, "10");
    EXPECT_EQ(button(3).object().getComponentInChildren<Text>()->text, "3");
    button(3).press();
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 3) << "the position, not the name, is the level";
    EXPECT_TRUE(ls->LoadingScreen->activeSelf());
}

TEST_F(LevelPanel, LocksAndMarkersFollowTheSaveAndTheMode) {
    struct Case {
        const char* what;
        bool progress;
        int level, buttons;
        std::string locks;
        int marked;  // level whose both markers show, 0 for none
    };
    const Case cases[] = {
        {"a new save", true, 1, 6, "oxxxxx", 1},
        {"level 3 reached", true, 3, 6, "oooxxx", 3},
        {"the last level done: no button for the marker", true, 7, 6, "oooooo", 0},
        {"free mode opens the playable ones only", false, 1, 8, "ooooooxx", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a controller that has not yet cached its buttons, and the save and the
        // mode must be in place before frame() draws them.
        reset();
        addButtons(c.buttons);
        save().Level = c.level;
        ls->Locked = c.progress;
        frame();
        EXPECT_EQ(locks(), c.locks);
        for (int level = 1; level <= c.buttons; ++level) {
            EXPECT_EQ(child(level, 2), c.locks[static_cast<size_t>(level - 1)] == 'x') << "lock overlay of " << level;
            EXPECT_EQ(child(level, 1), level == c.level) << "newest marker of " << level;
            // The first marker is compared only when progress counts, so the 0 of the free-mode
            // row is not used.
            if (c.progress) {
                EXPECT_EQ(child(level, 0), level == c.marked) << "marker of " << level;
            }
        }
    }
}

TEST_F(LevelPanel, OneLevelLoadsAtATimeAndLockedOnesNever) {
    addButtons(6);
    ls->Locked = true;
    frame();
    // Called directly, past the button, so the refusal has to come from the controller itself.
    ls->PlayLevel(4);
    EXPECT_FALSE(ls->LoadingScreen->activeSelf());
    EXPECT_TRUE(log.contains("ZLT_LevelSelection: level 4 is locked"));
    button(1).press();
    // The second press and the step back arrive while the first load is pending; both must leave
    // it alone.
    button(1).press();
    ls->BackBtn();
    frames(4);
    EXPECT_EQ(sceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 1);
}

TEST_F(LevelPanel, TheLoadingHoldRunsAtTimeScaleTwoOnLowEndDevices) {
    struct Case {
        int memoryMB;
        float timeScale;
    };
    for (const Case c : {Case{2048, 2.0f}, Case{3072, 1.0f}}) {
        SCOPED_TRACE(c.memoryMB);
        Device::overrideMemoryMB(c.memoryMB);
        reset();
        addButtons(1);
        frame();
        ls->PlayLevel(1);
        EXPECT_EQ(Time::timeScale, c.timeScale);
    }
}

}  // namespace
}  // namespace frontendtest
