/*
 * Feeds presses, moves and releases to the UI and checks which component hears of them, in what
 * order and with what data. Probe components write a line for each event they handle into one
 * shared journal, so a single list shows the order across several objects; button clicks are
 * counted by listeners instead. Pointer calls are followed by a UI pass, dispatchUi() or frame(),
 * before results are read. Boxes are placed by their corner within their parent, so positions in
 * nested boxes add up.
 */
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

// Shared by the probes of all tests in the process, so it must be emptied before each test; the
// fixture's constructor does that.
std::vector<std::string> journal;

std::string nameOf(const SceneObject* o) { return o ? o->name : "-"; }

// Names both ends of the bubbling: self is the component that handled the event, hitObject what
// lay under the pointer. A press on Leaf that bubbles up reads "Panel.down p1 hit Leaf"; with
// nothing under the pointer the last word is "-".
void note(const Component& self, const char* kind, const PointerEventData& e) {
    journal.push_back(self.name() + "." + kind + " p" + std::to_string(e.pointerId) + " hit " + nameOf(e.hitObject));
}

class ClickProbe : public Behaviour, public PointerClickHandler {
public:
    ENGINE_TYPE(ClickProbe)
    void onPointerClick(PointerEventData& e) override { note(*this, "click", e); }
};

class PressProbe : public Behaviour, public PointerDownHandler, public PointerUpHandler {
public:
    ENGINE_TYPE(PressProbe)
    void onPointerDown(PointerEventData& e) override { note(*this, "down", e); }
    void onPointerUp(PointerEventData& e) override { note(*this, "up", e); }
};

// Like a joystick area: press, drag (without a threshold) and release.
class DragProbe : public Behaviour,
                  public PointerDownHandler,
                  public PointerUpHandler,
                  public InitializePotentialDragHandler,
                  public BeginDragHandler,
                  public DragHandler,
                  public EndDragHandler {
public:
    ENGINE_TYPE(DragProbe)
    bool threshold = true;
    std::vector<Vec2> drags;
    void onPointerDown(PointerEventData& e) override { note(*this, "down", e); }
    void onPointerUp(PointerEventData& e) override { note(*this, "up", e); }
    // Writes no line, so the expected journals do not show this call. The choice is made before
    // the drag begins, so a test must set threshold before it presses.
    void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = threshold; }
    void onBeginDrag(PointerEventData& e) override { note(*this, "begin", e); }
    void onDrag(PointerEventData& e) override {
        note(*this, "drag", e);
        drags.push_back(e.position);
    }
    void onEndDrag(PointerEventData& e) override { note(*this, "end", e); }
};

struct PointerEventsTest : UiFixture {
    PointerEventsTest() { journal.clear(); }
    // Hands over the lines so far and leaves the journal empty, so the next check sees new events
    // alone.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
};

using Lines = std::vector<std::string>;

// Canvas
//   Panel   (0,0 600x400)   handles click, down and up
//     Inner (50,50 200x200) no handlers
//       Leaf (10,10 50x50 inside Inner) handles click
//       Ghost over Leaf, not a raycast target
//     Off   (300,50 100x100) inactive, handles click
//     Shelf (300,200 200x150) an inactive-parent case: Shelf active, its parent chain fine, but
//       Crate (inside Shelf) is under an inactive holder
//     Locked (450,50 100x100) a non-interactable button
//   Cover   (150,150 100x100) drawn after Panel, no handlers
TEST_F(PointerEventsTest, EventsGoToTheTopmostTargetAndBubbleToTheNearestHandler) {
    SceneObject& panel = box("Panel", nullptr, {0, 0}, {600, 400});
    panel.addComponent<ClickProbe>();
    panel.addComponent<PressProbe>();
    SceneObject& inner = box("Inner", &panel, {50, 50}, {200, 200});
    box("Leaf", &inner, {10, 10}, {50, 50}).addComponent<ClickProbe>();
    // Ghost covers 50 to 130 on both axes and Leaf 60 to 110, so the taps at (80,80) and (65,65)
    // both pass through Ghost. Being drawn later it would take them if it were a raycast target.
    box("Ghost", &inner, {0, 0}, {80, 80}).getComponent<Image>()->raycastTarget = false;
    SceneObject& off = box("Off", &panel, {300, 50}, {100, 100});
    off.addComponent<ClickProbe>();
    off.setActive(false);
    SceneObject& holder = box("Holder", &panel, {300, 200}, {200, 150}, false);
    box("Crate", &holder, {0, 0}, {200, 150}).addComponent<ClickProbe>();
    // Crate's own switch stays on; it is its parent's that must keep it from being hit at
    // (400,300).
    holder.setActive(false);
    SceneObject& locked = box("Locked", &panel, {450, 50}, {100, 100});
    Button& lockedButton = locked.addComponent<Button>();
    int lockedClicks = 0;
    lockedButton.onClick.addListener([&] { ++lockedClicks; });
    lockedButton.setInteractable(false);
    // Reaches from 150 to 250 on both axes, over a part of Inner. Its parent is the canvas and not
    // Panel, so events that hit it find no handler on the way up, though Panel lies beneath.
    box("Cover", nullptr, {150, 150}, {100, 100});

    struct Case {
        const char* what;
        Vec2 at;
        Lines expected;
    };
    const Case cases[] = {
        {"leaf takes the click, the press bubbles to the panel",
         {80, 80},
         {"Panel.down p1 hit Leaf", "Panel.up p1 hit Leaf", "Leaf.click p1 hit Leaf"}},
        {"inner has no handler: everything bubbles to the panel",
         {220, 100},
         {"Panel.down p1 hit Inner", "Panel.up p1 hit Inner", "Panel.click p1 hit Inner"}},
        {"a target under a ghost image is still hit",
         {65, 65},
         {"Panel.down p1 hit Leaf", "Panel.up p1 hit Leaf", "Leaf.click p1 hit Leaf"}},
        {"an inactive child is not hit",
         {350, 100},
         {"Panel.down p1 hit Panel", "Panel.up p1 hit Panel", "Panel.click p1 hit Panel"}},
        {"a child under an inactive parent is not hit",
         {400, 300},
         {"Panel.down p1 hit Panel", "Panel.up p1 hit Panel", "Panel.click p1 hit Panel"}},
        {"a non-interactable button swallows the click",
         {500, 100},
         {}},  // its own down/up handling stops the bubbling too
        {"the cover is on top and handles nothing", {200, 200}, {}},
        {"nothing under the pointer", {900, 600}, {}},
    };
    for (const Case& c : cases) {
        tapAt(1, c.at);
        EXPECT_EQ(take(), c.expected) << c.what;
    }
    EXPECT_EQ(lockedClicks, 0);
    // The same tap now counts, which shows that the listener was connected all along and that the
    // flag alone held the clicks back.
    lockedButton.setInteractable(true);
    tapAt(1, {500, 100});
    EXPECT_EQ(lockedClicks, 1);
}

// The up event belongs to the object that took the press, wherever the finger is by then, so A
// hears it with B as the hit object. A click needs press and release on the same handler: B could
// handle one, but was never pressed.
TEST_F(PointerEventsTest, ReleasingAwayFromThePressedObjectGivesUpButNoClick) {
    SceneObject& a = box("A", nullptr, {0, 0}, {100, 100});
    a.addComponent<ClickProbe>();
    a.addComponent<PressProbe>();
    box("B", nullptr, {200, 0}, {100, 100}).addComponent<ClickProbe>();
    ui.pointerDown(0, {50, 50});
    ui.pointerMove(0, {250, 50});
    ui.pointerUp(0, {250, 50});
    ui.dispatchUi();
    EXPECT_EQ(take(), (Lines{"A.down p0 hit A", "A.up p0 hit B"}));
}

// State is kept per pointer id, so finger 2 can click while finger 1 drags. With the threshold
// off, the first move gives both begin and drag. Past the pad's edge at 300 the hit object becomes
// "-", yet Pad goes on receiving the drag, then up, then end.
TEST_F(PointerEventsTest, TwoFingersEachKeepTheirOwnPressAndDrag) {
    SceneObject& pad = box("Pad", nullptr, {0, 0}, {300, 300});
    DragProbe& probe = pad.addComponent<DragProbe>();
    probe.threshold = false;
    SceneObject& fire = box("Fire", nullptr, {1000, 0}, {200, 200});
    int clicks = 0;
    fire.addComponent<Button>().onClick.addListener([&] { ++clicks; });

    ui.pointerDown(1, {100, 100});   // finger 1 on the pad
    ui.pointerDown(2, {1100, 100});  // finger 2 on the button
    ui.pointerMove(1, {150, 120});
    ui.pointerMove(1, {500, 120});  // leaves the pad: the drag still follows finger 1
    ui.pointerUp(2, {1100, 100});   // finger 2 clicks while finger 1 keeps dragging
    ui.dispatchUi();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ui.isPointerDown(1));
    EXPECT_FALSE(ui.isPointerDown(2));
    ui.pointerMove(1, {520, 130});
    ui.pointerUp(1, {520, 130});
    ui.dispatchUi();
    // Covers both UI passes, as the journal was not taken after the first.
    EXPECT_EQ(take(), (Lines{"Pad.down p1 hit Pad", "Pad.begin p1 hit Pad", "Pad.drag p1 hit Pad", "Pad.drag p1 hit -",
                             "Pad.drag p1 hit -", "Pad.up p1 hit -", "Pad.end p1 hit -"}));
    EXPECT_EQ(probe.drags.back(), Vec2(520, 130));
    EXPECT_EQ(ui.pressedPointerCount(), 0);
}

TEST_F(PointerEventsTest, DragBeginsOnlyPastTheThreshold) {
    SceneObject& pad = box("Pad", nullptr, {0, 0}, {300, 300});
    pad.addComponent<DragProbe>();
    ui.pointerDown(0, {100, 100});
    ui.pointerMove(0, {105, 105});  // 7 px: not yet a drag
    ui.dispatchUi();
    EXPECT_EQ(take(), (Lines{"Pad.down p0 hit Pad"}));
    // Measured from the press at (100,100), not from the last position: the step from (105,105) is
    // again just about 7 px and would not start a drag by itself.
    ui.pointerMove(0, {110, 100});  // 10 px from the press
    ui.pointerUp(0, {110, 100});
    ui.dispatchUi();
    EXPECT_EQ(take(),
              (Lines{"Pad.begin p0 hit Pad", "Pad.drag p0 hit Pad", "Pad.up p0 hit Pad", "Pad.end p0 hit Pad"}));
}

// Button takes the press and List the drag, so List hears neither down nor up, just begin, drag
// and end. The first move, 30 px, is past the threshold; from then on the click is lost, even
// though the release is over the button again.
TEST_F(PointerEventsTest, ADragTakenByAParentCancelsTheButtonClick) {
    SceneObject& list = box("List", nullptr, {0, 0}, {400, 400});
    list.addComponent<DragProbe>();
    SceneObject& item = box("Item", &list, {0, 0}, {400, 100});
    Button& button = item.addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    ui.pointerDown(0, {200, 50});
    ui.pointerMove(0, {200, 80});
    ui.pointerMove(0, {200, 60});  // back over the button, still a drag
    ui.pointerUp(0, {200, 60});
    ui.dispatchUi();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button.currentState(), Selectable::State::Highlighted);  // the mouse still hovers it
    EXPECT_EQ(take(), (Lines{"List.begin p0 hit Item", "List.drag p0 hit Item", "List.drag p0 hit Item",
                             "List.end p0 hit Item"}));
}

TEST_F(PointerEventsTest, ButtonCallsListenersInOrderAndTintsByState) {
    SceneObject& o = box("Play", nullptr, {100, 100}, {200, 80});
    Button& b = o.addComponent<Button>();
    Image& image = *o.getComponent<Image>();
    std::vector<int> order;
    b.onClick.addListener([&] { order.push_back(1); });
    b.onClick.addListener([&] {
        order.push_back(2);
        // Added while the click is being delivered, so it must not run in that same round: the
        // first click gives 1, 2 and the second 1, 2, 3. The second click adds one more, which
        // again has to wait.
        b.onClick.addListener([&] { order.push_back(3); });  // joins from the next click on
    });
    b.colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    b.colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b.colors.disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};

    EXPECT_EQ(image.tint, b.colors.normalColor);
    ui.pointerMove(0, {150, 120});
    ui.dispatchUi();
    EXPECT_EQ(b.currentState(), Selectable::State::Highlighted);
    EXPECT_EQ(image.tint, b.colors.highlightedColor);
    ui.pointerDown(0, {150, 120});
    ui.dispatchUi();
    EXPECT_EQ(image.tint, b.colors.pressedColor);
    ui.pointerUp(0, {150, 120});
    ui.dispatchUi();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(image.tint, b.colors.highlightedColor);
    ui.pointerMove(0, {900, 600});
    ui.dispatchUi();
    EXPECT_EQ(image.tint, b.colors.normalColor);
    // The tint follows at once, with no UI pass between the call and the check.
    b.setInteractable(false);
    EXPECT_EQ(image.tint, b.colors.disabledColor);
    b.setInteractable(true);
    // Uses pointer 1, as pointer 0 is the mouse and goes on hovering after a release; it was moved
    // off the button above.
    tapAt(1, {150, 120});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_EQ(image.tint, b.colors.normalColor);  // a lifted finger hovers nothing
}

TEST_F(PointerEventsTest, EventCarriesThePressingCameraOfItsCanvas) {
    struct CameraStandIn : Component {};
    SceneObject& camObj = app.scene().createObject("Camera");
    auto& cam = camObj.addComponent<CameraStandIn>();
    SceneObject& hudObj = app.scene().createObject("Hud");
    Canvas& hud = hudObj.addComponent<Canvas>();
    hud.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    hud.worldCamera = &cam;
    hud.sortingOrder = 1;  // over the overlay canvas
    struct CameraProbe : Behaviour, PointerDownHandler {
        // Neither null nor a real camera, so a null found later proves that the handler ran. It is
        // compared, never dereferenced.
        Component* camera = reinterpret_cast<Component*>(1);
        void onPointerDown(PointerEventData& e) override { camera = e.pressEventCamera; }
    };
    SceneObject& onHud = box("OnHud", &hudObj, {0, 0}, {100, 100});
    auto& hudProbe = onHud.addComponent<CameraProbe>();
    SceneObject& onOverlay = box("OnOverlay", nullptr, {0, 0}, {200, 200});
    auto& overlayProbe = onOverlay.addComponent<CameraProbe>();

    tapAt(0, {50, 50});  // both cover it; the higher sorting order wins
    EXPECT_EQ(hudProbe.camera, &cam);
    // Outside OnHud, which ends at 100, but within OnOverlay, which ends at 200. Objects on the
    // overlay canvas get a null camera.
    tapAt(0, {150, 150});
    EXPECT_EQ(overlayProbe.camera, nullptr);
}

// A tap that cannot land is refused at once with a sentence that names the object by path and the
// reason. For an inactive object it also names the one switched off, which may be a parent.
TEST_F(PointerEventsTest, ScriptedTapSaysWhyItCannotTap) {
    SceneObject& menu = box("Menu", nullptr, {0, 0}, {400, 400}, false);
    SceneObject& play = box("Play", &menu, {0, 0}, {100, 100});
    int clicks = 0;
    play.addComponent<Button>().onClick.addListener([&] { ++clicks; });
    SceneObject& hidden = box("Hidden", &menu, {200, 0}, {100, 100});
    // Its centre is (250,250), under Popup's 150 to 350; Hidden lies below y 100 and is clear of
    // it.
    SceneObject& covered = box("Covered", &menu, {200, 200}, {100, 100});
    box("Popup", nullptr, {150, 150}, {200, 200});
    SceneObject& loose = app.scene().createObject("Loose");
    rectTransformOf(loose);

    EXPECT_EQ(ui.tap(play), "");
    EXPECT_EQ(clicks, 0);  // taps are dispatched in the UI pass
    frame();
    EXPECT_EQ(clicks, 1);

    // Menu comes back on before the next frame, so a refused tap that had been queued after all
    // would show up as a second click at the end.
    menu.setActive(false);
    EXPECT_EQ(ui.tap(play), "/Canvas/Menu/Play is inactive (/Canvas/Menu is switched off)");
    menu.setActive(true);
    hidden.setActive(false);
    EXPECT_EQ(ui.tap(hidden), "/Canvas/Menu/Hidden is inactive (/Canvas/Menu/Hidden is switched off)");
    EXPECT_EQ(ui.tap(covered), "/Canvas/Menu/Covered is covered by /Canvas/Popup");
    EXPECT_EQ(ui.tap(loose), "/Loose is not under any canvas");
    SceneObject& bare = box("Bare", nullptr, {800, 400}, {100, 100}, false);
    EXPECT_EQ(ui.tap(bare), "/Canvas/Bare: nothing at its centre takes pointer events");
    frame();
    EXPECT_EQ(clicks, 1);
}

// Lifting all pointers closes a running drag as a normal release does, up first and then end, so a
// handler is not left waiting in mid-drag.
TEST_F(PointerEventsTest, ReleaseAllLiftsEveryPointer) {
    SceneObject& pad = box("Pad", nullptr, {0, 0}, {300, 300});
    pad.addComponent<DragProbe>().threshold = false;
    ui.pointerDown(3, {10, 10});
    ui.pointerMove(3, {20, 10});
    ui.releaseAll();
    ui.dispatchUi();
    EXPECT_EQ(take(), (Lines{"Pad.down p3 hit Pad", "Pad.begin p3 hit Pad", "Pad.drag p3 hit Pad", "Pad.up p3 hit Pad",
                             "Pad.end p3 hit Pad"}));
    EXPECT_EQ(ui.pressedPointerCount(), 0);
}

}  // namespace
}  // namespace engine::test
