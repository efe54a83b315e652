#pragma once
// The UI's part of the frame: queued pointer input is dispatched in the UI pass (pass 2) to the
// topmost raycast target under each pointer, bubbling to the nearest parent that handles each
// kind of event; the frame's draw list is built from the canvases in the render pass.
//
// Pointers: every pointer has its own id (0 is the mouse; fingers and scripted taps use others),
// its own hover, press and drag. A finger that lifts is forgotten; the mouse keeps hovering.
#include <map>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Object.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiNavigation.h"

namespace engine {

class Canvas;
class Graphic;
class SceneObject;

class UiSystem : public System {
public:
    static constexpr int kTapPointerId = 99;  // pointer id of scripted taps

    // Supplies the renderer with this system's draw list for as long as it exists.
    UiSystem();
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;

    // Keyboard and gamepad focus over the buttons and sliders (runs after the pointer events).
    UiNavigation navigation;

    // (px) screen pixels a pressed pointer must travel before a drag begins (drag handlers may
    // turn the threshold off for their drags).
    float dragThreshold = 10.0f;

    // Queued; dispatched in the next UI pass. Positions in screen pixels, origin bottom-left.
    void pointerDown(int id, Vec2 screenPx);
    void pointerMove(int id, Vec2 screenPx);
    void pointerUp(int id, Vec2 screenPx);
    // Lifts every pressed pointer where it is (focus lost) and forgets all hover.
    void releaseAll();

    // A scripted tap at the centre of the object: queues a press and a release there. Empty on
    // success, else why it could not be tapped (inactive, not under any canvas, covered, ...).
    std::string tap(SceneObject& obj);

    // What the topmost raycast target under a screen point is.
    struct Hit {
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
        SceneObject* object() const;
        explicit operator bool() const { return graphic != nullptr; }
    };
    Hit raycast(Vec2 screenPx) const;

    // Visits every drawn graphic in draw order: canvases by sorting order (then hierarchy order),
    // graphics in hierarchy order within each.
    void visitGraphics(const std::function<void(Graphic&, Canvas&)>& fn) const;

    // The frame's UI triangles from every canvas, in draw order (the renderer asks once a frame).
    const UiDrawList& buildDrawList();

    bool isPointerDown(int id) const;
    int pressedPointerCount() const;

    void dispatchUi() override;
    void sceneUnloading(Scene&) override;

private:
    enum class Kind { Down, Move, Up, Cancel };
    struct Queued {
        Kind kind;
        int id;
        Vec2 pos;
    };
    struct Pointer {
        PointerEventData data;
        Ref<SceneObject> current, hovered, press, clickTarget, drag, pressHit;
        bool down = false;
    };

    void handle(const Queued& q);
    void locate(Pointer& p, Vec2 pos);  // moves the pointer and raycasts under it
    void updateHover(Pointer& p, SceneObject* newHover);
    void processDrag(Pointer& p);
    void release(Pointer& p);
    void refresh(Pointer& p);  // copies the pointer's refs into its event data

    uint32_t textureId(const std::shared_ptr<UiTexture>& tex);
    void buildDrawListOnce();
    // One graphic's triangles in the frame's list, before they are grouped into draws.
    struct Piece {
        uint32_t firstIndex, indexCount;  // into pieceIndices_
        Vec2 lo, hi;                      // (px) the box its vertices span
        uint32_t batch;
    };
    void place(Piece piece, uint32_t texture);

    std::vector<Queued> queue_;
    UiDrawList drawList_;
    UiMesh mesh_;  // one graphic's triangles, kept so its storage is reused every frame
    // The frame's graphics and the draws they are grouped into (a texture id each, 0 plain), kept
    // between frames for their storage.
    std::vector<Piece> pieces_;
    std::vector<uint32_t> batches_;
    std::vector<uint32_t> pieceIndices_;
    mutable std::vector<Canvas*> canvasScratch_;
    // Textures stay registered (and alive) while this system lives, so ids never dangle.
    std::map<const UiTexture*, std::pair<uint32_t, std::shared_ptr<UiTexture>>> textures_;
    uint32_t nextTextureId_ = kFirstTextureId;
    static constexpr uint32_t kFirstTextureId = 0x1000;  // clear of the renderer's own ids
    std::map<int, Pointer> pointers_;
};

}  // namespace engine
