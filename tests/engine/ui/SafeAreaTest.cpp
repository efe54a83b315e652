/*
 * Reads a safe area from text, turns it into pixel insets for a given screen size, and then checks
 * what those insets do to a canvas. The four numbers run left, top, right, bottom. The parsing
 * test works on local objects, while the layout tests store the result in the static
 * Screen::safeArea, which the canvas and the layout check use.
 */
#include "engine/core/SafeArea.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/LayoutCheck.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// A preset is a share of the short side, rounded to whole pixels: 12 % of 720 is 86.4, so 86, and
// 5 % is 36. Opposite insets that ask for too much are cut together: 40 % of 1280 is 512, split
// evenly into 256 and 256.
TEST(SafeAreaParse, PixelsPresetsAndBadText) {
    struct Case {
        const char* text;
        bool ok;
        SafeInsets at1280x720;
    };
    const Case cases[] = {
        {"88,0,44,21", true, {88, 0, 44, 21}},
        {"0,0,0,0", true, {}},
        {"none", true, {}},
        {"notch", true, {86, 0, 0, 36}},  // 12 % and 5 % of the short side
        {"notch-right", true, {0, 0, 86, 36}},
        {"notch-both", true, {86, 0, 86, 36}},
        {"900,0,900,0", true, {256, 0, 256, 0}},  // two insets never take more than 40 % of the width
        {"10,20,30", false, {}},
        {"10,20,30,40,50", false, {}},
        {"-1,0,0,0", false, {}},
        {"1,2,3,4x", false, {}},
        {"5000,0,0,0", false, {}},
        {"", false, {}},
        {"Notch", false, {}},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps an earlier result from passing for the current one.
        // Rejected text must also leave a reason in the string.
        SafeArea a;
        std::string why;
        EXPECT_EQ(SafeArea::parse(c.text, a, why), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(a.insetsFor(1280, 720), c.at1280x720) << c.text;
        else EXPECT_FALSE(why.empty()) << c.text;
    }
    SafeArea notch;
    std::string why;
    ASSERT_TRUE(SafeArea::parse("notch", notch, why));
    // The short side is now 1080, so 12 % is 129.6, rounded up to 130, and 5 % is 54.
    EXPECT_EQ(notch.insetsFor(2400, 1080), (SafeInsets{130, 0, 0, 54})) << "a preset follows the screen's size";
}

// SetUp runs after the fixture's constructor, so the canvas already exists when the insets change.
// They leave x from 100 to 1220 and y from 40 to 700, an area of 1120 x 660.
struct SafeAreaLayout : UiFixture {
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(SafeArea::parse("100,20,60,40", Screen::safeArea, why));
    }
};

TEST_F(SafeAreaLayout, TheCanvasLaysOutInsideItAndBackdropsStillReachTheEdges) {
    // A corner control, a backdrop over the whole canvas and a box that fills a child panel.
    SceneObject& corner = box("Corner", nullptr, {0, 0}, {50, 50});
    SceneObject& backdrop = app.scene().createObject("Backdrop", &canvasObject->transform());
    rectTransformOf(backdrop).stretchToParent();
    backdrop.addComponent<Image>();
    // Fills the backdrop's layout rect, so its corners show that drawing the backdrop further out
    // does not move its children.
    SceneObject& inner = app.scene().createObject("Inner", &backdrop.transform());
    rectTransformOf(inner).stretchToParent();

    const float scale = canvas->scaleFactor();
    // The ratios are 0.875 and about 0.917, and their geometric mean is about 0.896.
    EXPECT_NEAR(scale, std::sqrt((1120.0f / 1280.0f) * (660.0f / 720.0f)), 1e-5f) << "fitted to the safe size";
    const auto c = corner.getComponent<RectTransform>()->worldCorners();
    EXPECT_NEAR(c[0].x, 100.0f, 1e-3f) << "the bottom-left corner sits at the insets";
    EXPECT_NEAR(c[0].y, 40.0f, 1e-3f);
    const auto safe = inner.getComponent<RectTransform>()->worldCorners();
    EXPECT_NEAR(safe[2].x, 1220.0f, 1e-2f);
    EXPECT_NEAR(safe[2].y, 700.0f, 1e-2f);

    const RectTransform& b = *backdrop.getComponent<RectTransform>();
    // drawRect is in local units and has to pass through localToScreen before it can be compared
    // with screen pixels.
    const Affine2 toScreen = b.localToScreen();
    const Rect drawn = b.drawRect();
    EXPECT_NEAR(toScreen.apply(drawn.min()).x, 0.0f, 1e-2f) << "the backdrop is drawn out to the screen's edge";
    EXPECT_NEAR(toScreen.apply(drawn.min()).y, 0.0f, 1e-2f);
    EXPECT_NEAR(toScreen.apply(drawn.max()).x, 1280.0f, 1e-2f);
    EXPECT_NEAR(toScreen.apply(drawn.max()).y, 720.0f, 1e-2f);
    EXPECT_EQ(inner.getComponent<RectTransform>()->drawRect(), inner.getComponent<RectTransform>()->rect())
        << "only a root canvas's own children bleed";
}

TEST_F(SafeAreaLayout, TheLayoutCheckNamesAControlInTheInset) {
    // With the insets, x = -60 is about 54 pixels left of the safe edge at 100, so the box starts
    // near 46: on the screen but inside the inset. Without them it starts at -60, off the screen,
    // and the message changes.
    SceneObject& t = box("Hint", nullptr, {-60, 200}, {300, 40}, false);
    t.addComponent<Text>().text = "Arrows to ride";
    const auto found = findLayoutProblems(ui);
    EXPECT_EQ(found, std::vector<std::string>{"/Canvas/Hint reaches into the unsafe inset"});
    Screen::safeArea = {};
    EXPECT_EQ(findLayoutProblems(ui), std::vector<std::string>{"/Canvas/Hint is cut by the screen's edge"});
}

}  // namespace
}  // namespace engine::test
