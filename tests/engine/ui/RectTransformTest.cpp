/*
 * Turns anchors, pivot, size and canvas scale into screen pixels, and screen points back into
 * local ones, and compares both with tables worked out by hand. Rects are read through
 * worldCorners(), where index 0 is the bottom-left corner and index 2 the top-right. Screen::width
 * and Screen::height are shared static state: two tests rewrite them in their loops, and the
 * fixture sets them back to 1280 x 720 around each test.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/ui/RectTransformUtility.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

using RectTransformTest = UiFixture;

// Compares each axis on its own within a thousandth of a unit, since scaling leaves float rounding
// behind. The checks are non-fatal, so a table loop runs on after a bad case and the label tells
// which one it was.
void expectNear(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(RectTransformTest, CanvasScalesFromTheReferenceLayout) {
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    const Case cases[] = {
        {1280, 720, 0.5f, 1.0f}, {1920, 1080, 0.5f, 1.5f},
        {640, 360, 0.0f, 0.5f},  {2560, 720, 0.5f, std::sqrt(2.0f)},  // twice as wide, same height: the geometric mean
        {2560, 720, 0.0f, 2.0f},                                      // by width
        {2560, 720, 1.0f, 1.0f},                                      // by height
    };
    // One box serves all cases and no frame runs between them, so its corners have to follow a new
    // screen size at once. Its anchors and pivot are left alone, so the centring check also relies
    // on a new rect starting out in the middle of its parent.
    SceneObject& centred = app.scene().createObject("Centred", &canvasObject->transform());
    rectTransformOf(centred).sizeDelta = {100, 100};
    for (const Case& c : cases) {
        Screen::width = c.w;
        Screen::height = c.h;
        canvas->matchWidthOrHeight = c.match;
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << what;
        // The canvas covers the screen exactly, whatever the scale.
        const auto corners = canvas->rectTransform().worldCorners();
        expectNear(corners[0], {0, 0}, what);
        expectNear(corners[2], {static_cast<float>(c.w), static_cast<float>(c.h)}, what);
        // A centred 100-unit box is 100 * scale pixels, centred on the screen.
        const auto box = rectTransformOf(centred).worldCorners();
        // At 1920 x 1080 the scale is 1.5, so the box is 150 pixels wide and runs from (885, 465)
        // to (1035, 615), around the centre (960, 540).
        expectNear(box[2] - box[0], Vec2(100 * c.scale), what);
        expectNear((box[0] + box[2]) * 0.5f, {c.w * 0.5f, c.h * 0.5f}, what);
    }
}

// The panel spans (100, 100) to (500, 300), and expected corners are absolute pixels, not offsets
// inside it. For the top-right case the anchor is the panel corner (500, 300), the offset (-10,
// -5) puts the pivot at (490, 295), and a size of 50 x 30 reaches back to (440, 265).
TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceTheRect) {
    SceneObject& panel = box("Panel", nullptr, {100, 100}, {400, 200});
    struct Case {
        const char* name;
        // sizeDelta is added to the span between the anchors. With equal anchors it is the size
        // itself; stretched over the 400 x 200 panel, (-20, -40) leaves 380 x 160.
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Vec2 bottomLeft, topRight;  // expected, screen px
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0}, {280, 190}, {320, 210}},
        {"top-right corner, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {50, 30}, {-10, -5}, {440, 265}, {490, 295}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {110, 120}, {490, 280}},
        {"stretched across the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 10}, {100, 110}, {500, 140}},
        {"left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 300}},
    };
    for (const Case& c : cases) {
        SceneObject& o = app.scene().createObject(c.name, &panel.transform());
        RectTransform& rt = rectTransformOf(o);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.sizeDelta = c.sizeDelta;
        rt.anchoredPosition = c.anchoredPosition;
        const auto corners = rt.worldCorners();
        expectNear(corners[0], c.bottomLeft, c.name);
        expectNear(corners[2], c.topRight, c.name);
        // The local size can be compared with a distance in pixels only because the canvas scale
        // is 1 on the fixture's screen.
        EXPECT_NEAR(rt.rect().width, c.topRight.x - c.bottomLeft.x, 1e-3f) << c.name;
        EXPECT_NEAR(rt.rect().height, c.topRight.y - c.bottomLeft.y, 1e-3f) << c.name;
    }
}

TEST_F(RectTransformTest, TransformScaleActsAroundThePivot) {
    SceneObject& o = box("Scaled", nullptr, {200, 200}, {100, 50});
    RectTransform& rt = *o.getComponent<RectTransform>();
    // box() puts the pivot at the bottom-left, so moving it to the middle needs a new position as
    // well. (250, 225) keeps the unscaled rect at (200, 200) to (300, 250). Doubling around that
    // point turns the half size 50 x 25 into 100 x 50, which gives (150, 175) to (350, 275).
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {250, 225};
    o.transform().setLocalScale({2, 2, 1});
    const auto corners = rt.worldCorners();
    expectNear(corners[0], {150, 175}, "scaled bottom-left");
    expectNear(corners[2], {350, 275}, "scaled top-right");
    EXPECT_FLOAT_EQ(rt.rect().width, 100);  // rect stays in local units
}

// The local point is the screen point divided by the canvas scale, minus the pivot's position.
// With a centre pivot at (500, 350), screen (450, 320) becomes (-50, -30). At 1.5x, (675, 480)
// first becomes (450, 320) in canvas units, then (50, 20) from a bottom-left pivot at (400, 300).
TEST_F(RectTransformTest, ScreenToLocalIsRelativeToThePivot) {
    struct Case {
        Vec2 pivot;
        int screenW, screenH;
        Vec2 screen;
        Vec2 local;
    };
    // A 200 x 100 rect whose bottom-left sits at (400, 300) canvas units.
    const Case cases[] = {
        {{0, 0}, 1280, 720, {450, 320}, {50, 20}},
        {{0.5f, 0.5f}, 1280, 720, {450, 320}, {-50, -30}},
        {{1, 0}, 1280, 720, {450, 320}, {-150, 20}},  // bottom-right pivot: x runs negative inside
        {{1, 1}, 1280, 720, {600, 400}, {0, 0}},
        {{1, 1}, 1280, 720, {700, 500}, {100, 100}},  // outside the rect still converts
        // At 1.5x the same canvas-unit layout is 1.5x as far from the screen origin.
        {{0, 0}, 1920, 1080, {675, 480}, {50, 20}},
        {{0.5f, 0.5f}, 1920, 1080, {750, 525}, {0, 0}},
    };
    for (const Case& c : cases) {
        Screen::width = c.screenW;
        Screen::height = c.screenH;
        SceneObject& o = app.scene().createObject("R", &canvasObject->transform());
        RectTransform& rt = rectTransformOf(o);
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.pivot = c.pivot;
        rt.sizeDelta = {200, 100};
        // Adding the pivot's share of the size keeps the bottom-left corner at (400, 300) whatever
        // the pivot, so only the local origin differs between cases. It reads sizeDelta, which
        // must therefore be set first.
        rt.anchoredPosition = Vec2(400, 300) + c.pivot * rt.sizeDelta;
        Vec2 local;
        const std::string what =
            "pivot " + std::to_string(c.pivot.x) + "," + std::to_string(c.pivot.y) + " at " + std::to_string(c.screenW);
        // A failed conversion has to stop the test here, because the checks below would read a
        // local point that was never written.
        ASSERT_TRUE(screenPointToLocalPointInRectangle(rt, c.screen, nullptr, local)) << what;
        expectNear(local, c.local, what);
        expectNear(localPointToScreenPoint(rt, local), c.screen, what + " (back)");
    }
}

// A zero x scale squeezes the whole width onto one line, so many local points share a screen point
// and there is no inverse. A NaN coordinate has no answer either, even with the scale back at 1.
TEST_F(RectTransformTest, ConversionFailsWhenThePointCannotMapBack) {
    SceneObject& o = box("Squashed", nullptr, {100, 100}, {100, 100});
    RectTransform& rt = *o.getComponent<RectTransform>();
    // A value that no conversion here would produce, so a write on the failing path shows up.
    Vec2 local{7, 7};
    o.transform().setLocalScale({0, 1, 1});
    EXPECT_FALSE(screenPointToLocalPointInRectangle(rt, {120, 120}, nullptr, local));
    EXPECT_EQ(local, Vec2(7, 7));  // untouched on failure
    o.transform().setLocalScale({1, 1, 1});
    EXPECT_FALSE(screenPointToLocalPointInRectangle(rt, {NAN, 120}, nullptr, local));
    // The same rect converts an ordinary point, so the failure just before came from the NaN and
    // not from a leftover scale.
    EXPECT_TRUE(screenPointToLocalPointInRectangle(rt, {120, 120}, nullptr, local));
    EXPECT_TRUE(rectangleContainsScreenPoint(rt, {200, 200}));  // edges count
    EXPECT_FALSE(rectangleContainsScreenPoint(rt, {201, 150}));
}

// B sits two levels below the canvas, so the search has to pass through A, which has no canvas of
// its own. An object created without a parent has nothing above it and gets null.
TEST_F(RectTransformTest, RootCanvasIsFoundThroughTheParents) {
    SceneObject& a = box("A", nullptr, {0, 0}, {10, 10});
    SceneObject& b = box("B", &a, {0, 0}, {10, 10});
    EXPECT_EQ(b.getComponent<RectTransform>()->rootCanvas(), canvas);
    SceneObject& loose = app.scene().createObject("Loose");
    EXPECT_EQ(rectTransformOf(loose).rootCanvas(), nullptr);
}

}  // namespace
}  // namespace engine::test
