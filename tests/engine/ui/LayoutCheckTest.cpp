/*
 * Checks the finder of layout problems: a tidy screen must give an empty list, as must a menu laid
 * over a hint, and each small broken screen in a table must give its own message. The helpers put
 * labels and coloured panels on the canvas, later ones drawn over earlier ones, and problems()
 * then runs the finder over what stands there. Messages name objects by path, so the names given
 * to the helpers come back in the expected strings.
 */
#include "engine/ui/LayoutCheck.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

struct LayoutCheckTest : UiFixture {
    SceneObject& text(const char* name, Vec2 at, Vec2 size, const char* words, SceneObject* parent = nullptr) {
        SceneObject& o = box(name, parent, at, size, false);
        Text& t = o.addComponent<Text>();
        t.text = words;
        t.fontSize = 28;
        return o;
    }
    SceneObject& panel(const char* name, Vec2 at, Vec2 size, float alpha) {
        SceneObject& o = box(name, nullptr, at, size);
        o.getComponent<Image>()->color = {0, 0, 0, alpha};
        return o;
    }
    std::vector<std::string> problems() { return findLayoutProblems(ui); }
};

// Line lies at 650 to 690 in y, wholly inside its parent's 640 to 700; Hint ends at 600, 40 units
// below the bar.
TEST_F(LayoutCheckTest, ACleanLayoutHasNoProblems) {
    SceneObject& bar = panel("Bar", {340, 640}, {600, 60}, 0.6f);
    text("Line", {20, 10}, {560, 40}, "Reach the gate", &bar);
    text("Hint", {340, 560}, {600, 40}, "Arrows to ride");
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(LayoutCheckTest, WhatAPlayerSeesAsBrokenIsNamed) {
    struct Case {
        const char* what;
        std::function<void(LayoutCheckTest&)> build;
        const char* problem;
    };
    const Case cases[] = {
        {"off the right edge",
         [](LayoutCheckTest& t) {
             t.text("Far", {1200, 300}, {300, 40}, "Far away");
         },
         "/Canvas/Far is cut by the screen's edge"},
        {"out of a small box",
         [](LayoutCheckTest& t) {
             t.text("Long", {100, 300}, {40, 40}, "A long sentence");
         },
         "/Canvas/Long runs out of its box"},
        {"two texts on each other",
         [](LayoutCheckTest& t) {
             t.text("A", {100, 300}, {300, 40}, "First words");
             t.text("B", {120, 305}, {300, 40}, "Second words");
         },
         "/Canvas/A overlaps /Canvas/B"},
        {"a text into a bar drawn under it",
         [](LayoutCheckTest& t) {
             t.panel("Bar", {340, 640}, {600, 60}, 0.45f);
             t.text("Hint", {340, 620}, {600, 40}, "Arrows to ride");
         },
         "/Canvas/Hint runs into /Canvas/Bar"},
        {"a text half under a banner",
         [](LayoutCheckTest& t) {
             t.text("Prompt", {500, 20}, {300, 40}, "Tap to start");
             t.panel("Banner", {400, 0}, {480, 40}, 1.0f);
         },
         "/Canvas/Prompt is partly covered by /Canvas/Banner"},
        {"two texts with no gap",
         [](LayoutCheckTest& t) {
             // The boxes merely touch, 100 to 300 and 300 to 500 in x; the two alignments push the
             // words together at 300.
             SceneObject& a = t.text("Time", {100, 300}, {200, 40}, "0:00.14");
             a.getComponent<Text>()->alignment = TextAnchor::MiddleRight;
             t.text("Best", {300, 300}, {200, 40}, "Best").getComponent<Text>()->alignment = TextAnchor::MiddleLeft;
         },
         "/Canvas/Time runs up against /Canvas/Best"},
    };
    // Each case on a fresh screen of its own.
    struct Fresh final : LayoutCheckTest {
        // TestBody is pure virtual in gtest, so the fixture needs this empty one to be built by
        // hand. SetUp and TearDown do not run for such an object, just its constructors and
        // destructor.
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        c.build(t);
        const auto found = t.problems();
        EXPECT_NE(std::find(found.begin(), found.end(), c.problem), found.end()) << c.what;
    }
}

// Under and Title stand exactly where A and B of the table do, which count as an overlap. Here
// Menu is drawn between them and covers Under completely, so no message is due, even at alpha 0.7.
TEST_F(LayoutCheckTest, APanelThatHidesAControlWholeIsOnPurpose) {
    text("Under", {100, 300}, {300, 40}, "Riding hint");
    SceneObject& menu = panel("Menu", {0, 0}, {1280, 720}, 0.7f);
    text("Title", {120, 305}, {300, 40}, "Paused", &menu);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace engine::test
