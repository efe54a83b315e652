/*
 * Moves a slider by pointer and from code, and checks its value, its fill and the notifications it
 * sends. Pointer events are queued in the UI system and reach the slider in dispatchUi(); a
 * listener then records each reported value in order.
 */
#include "engine/ui/Slider.h"

#include "engine/core/SceneObject.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// A 400 px track from x = 100 to 500 at y 300..320, with a fill stretched along it.
struct SliderTest : UiFixture {
    // Members are initialised in the order they are declared, and each box needs the one above it
    // as its parent, so this order must stay.
    SceneObject& root = box("Volume", nullptr, {100, 300}, {400, 20});
    SceneObject& area = box("Fill Area", &root, {0, 0}, {0, 0}, false);
    SceneObject& fill = box("Fill", &area, {0, 0}, {0, 0});
    Slider& slider = root.addComponent<Slider>();
    std::vector<float> heard;

    // Stretching replaces the zero sizes given above. The listener comes last, so setting the
    // range cannot leave an entry in the record.
    SliderTest() {
        rectTransformOf(area).stretchToParent();
        rectTransformOf(fill).stretchToParent();
        slider.fillRect = fill.getComponent<RectTransform>();
        slider.setMaxValue(10);
        slider.onValueChanged.addListener([this](float v) { heard.push_back(v); });
    }
    // Needs at least one x, as the first is read for the press without a check. The finger lifts
    // at the last x, and one dispatch at the end delivers the whole gesture.
    void drag(std::initializer_list<float> xs) {
        auto it = xs.begin();
        ui.pointerDown(2, {*it, 310});
        for (++it; it != xs.end(); ++it) ui.pointerMove(2, {*it, 310});
        ui.pointerUp(2, {*(xs.end() - 1), 310});
        ui.dispatchUi();
    }
};

// A press at x gives (x - 100) / 400 * 10, so 400 gives 7.5. Both 700 and 900 clamp to 10, and the
// second is not reported because the value stays the same.
TEST_F(SliderTest, PressAndDragSetTheValueAndClampAtTheEnds) {
    struct Case {
        const char* what;
        std::initializer_list<float> xs;
        bool wholeNumbers;
        std::vector<float> heard;
    };
    const Case cases[] = {
        {"press in the middle", {300}, false, {5}},
        {"drag right past the end clamps at max", {300, 400, 700, 900}, false, {5, 7.5f, 10}},
        {"drag left past the start clamps at min", {200, -50, 0}, false, {2.5f, 0}},
        {"whole numbers round", {272, 333}, true, {4, 6}},  // 4.3 -> 4, 5.825 -> 6
        {"small moves with whole numbers change nothing", {300, 302, 304}, true, {5}},
    };
    for (const Case& c : cases) {
        slider.setWholeNumbers(c.wholeNumbers);
        slider.setValueWithoutNotify(-1);  // 0: off every value the cases expect first
        heard.clear();
        drag(c.xs);
        EXPECT_EQ(heard, c.heard) << c.what;
        EXPECT_FLOAT_EQ(slider.value(), c.heard.back()) << c.what;
        EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMax.x, slider.normalizedValue()) << c.what;
    }
}

// 15 clamps to 10 and is reported, 12 clamps to the same 10 and is not, and -3 clamps to 0 and is.
TEST_F(SliderTest, ValuesFromCodeAreClampedAndNotifyOnlyOnChange) {
    slider.setValue(15);
    slider.setValue(12);
    slider.setValue(-3);
    slider.setValueWithoutNotify(4);
    EXPECT_EQ(heard, (std::vector<float>{10, 0}));
    EXPECT_FLOAT_EQ(slider.value(), 4);
    slider.setMaxValue(3);  // shrinking the range pulls the value in
    EXPECT_FLOAT_EQ(slider.value(), 3);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 1);
}

// x = 200 is a quarter of the way from the left, so three quarters from the right: 7.5. The fill
// now grows from the right, which moves its left anchor to 0.25. Once the slider is switched off,
// a drag that would end at 9.5 changes nothing.
TEST_F(SliderTest, ReversedDirectionAndNonInteractable) {
    slider.direction = Slider::Direction::RightToLeft;
    drag({200});
    EXPECT_FLOAT_EQ(slider.value(), 7.5f);
    EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMin.x, 0.25f);
    slider.setInteractable(false);
    drag({450, 120});
    EXPECT_FLOAT_EQ(slider.value(), 7.5f);
}

}  // namespace
}  // namespace engine::test
