#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GlobalState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LabelCache.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Disabled behaviours and components on inactive objects do not hear events.
bool listening(const Component& c) {
    if (auto* b = dynamic_cast<const Behaviour*>(&c)) return b->isActiveAndEnabled();
    return c.object().activeInHierarchy();
}

template <class H> std::vector<H*> handlersOn(SceneObject& o) {
    std::vector<H*> out;
    for (const auto& c : o.components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && listening(*c)) out.push_back(h);
    return out;
}

template <class H> SceneObject* findHandler(SceneObject* o) {
    for (SceneObject* t = o; t; t = t->transform().parent() ? &t->transform().parent()->object() : nullptr)
        if (!handlersOn<H>(*t).empty()) return t;
    return nullptr;
}

template <class H, class F> bool execute(SceneObject* o, F&& f) {
    if (!o) return false;
    const auto handlers = handlersOn<H>(*o);
    for (H* h : handlers) f(*h);
    return !handlers.empty();
}

// Sends to the nearest object (self first, then parents) that handles H; returns that object.
template <class H, class F> SceneObject* executeHierarchy(SceneObject* o, F&& f) {
    SceneObject* target = findHandler<H>(o);
    execute<H>(target, f);
    return target;
}

std::vector<SceneObject*> chain(SceneObject* o) {
    std::vector<SceneObject*> out;
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) out.push_back(&t->object());
    return out;
}

bool isSelfOrDescendant(const SceneObject& candidate, const SceneObject& ancestor) {
    return &candidate == &ancestor || candidate.transform().isChildOf(ancestor.transform());
}

void visitDrawn(SceneObject& o, Canvas& canvas, const std::function<void(Graphic&, Canvas&)>& fn) {
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) fn(*g, canvas);
    for (Transform* child : o.transform().children())
        if (child->object().activeSelf() && !child->object().destroyed()) visitDrawn(child->object(), canvas, fn);
}

}  // namespace

UiSystem::UiSystem() {
    setUiDrawSource([this]() -> const UiDrawList& { return buildDrawList(); });
    addGlobalReset("label pictures", [] {
        Text::usePictures = true;
        LabelCache::shared().clear();
    });
}

UiSystem::~UiSystem() {
    setUiDrawSource({});
    for (auto& [ptr, entry] : textures_) unregisterUiTexture(entry.first);
}

uint32_t UiSystem::textureId(const std::shared_ptr<UiTexture>& tex) {
    if (!tex) return 0;
    auto it = textures_.find(tex.get());
    if (it != textures_.end()) return it->second.first;
    const uint32_t id = nextTextureId_++;
    textures_[tex.get()] = {id, tex};
    registerUiTexture(id, tex.get());
    return id;
}

namespace {

uint8_t colourByte(float v) { return static_cast<uint8_t>(std::lround(math::clamp01(v) * 255.0f)); }

// An upright one-colour quad that reaches every edge of the screen (a backdrop, a dimmed panel).
bool coversScreen(const UiMesh& mesh) {
    if (mesh.vertices.size() != 4 || mesh.indices.size() != 6) return false;
    const Vec2 lo = glm::min(glm::min(mesh.vertices[0].position, mesh.vertices[1].position),
                             glm::min(mesh.vertices[2].position, mesh.vertices[3].position));
    const Vec2 hi = glm::max(glm::max(mesh.vertices[0].position, mesh.vertices[1].position),
                             glm::max(mesh.vertices[2].position, mesh.vertices[3].position));
    for (const UiMeshVertex& v : mesh.vertices) {
        if (v.position.x != lo.x && v.position.x != hi.x) return false;  // turned or sheared
        if (v.position.y != lo.y && v.position.y != hi.y) return false;
        const Color& c = v.color;
        const Color& first = mesh.vertices[0].color;
        if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a) return false;
    }
    return lo.x <= 0 && lo.y <= 0 && hi.x >= static_cast<float>(Screen::width) &&
           hi.y >= static_cast<float>(Screen::height);
}

// What straight-alpha blending makes of `under` with `over` at `alpha` on top.
uint8_t blendOver(uint8_t over, uint8_t under, float alpha) {
    return static_cast<uint8_t>(std::lround(float(over) * alpha + float(under) * (1.0f - alpha)));
}

}  // namespace

const UiDrawList& UiSystem::buildDrawList() {
    LabelCache& labels = LabelCache::shared();
    labels.beginFrame();
    buildDrawListOnce();
    // The label image grew or started again while the list was built: the earlier labels' places moved.
    if (labels.takeRebuildRequest()) buildDrawListOnce();
    return drawList_;
}

void UiSystem::buildDrawListOnce() {
    drawList_.clear();
    pieces_.clear();
    batches_.clear();
    pieceIndices_.clear();
    UiMesh& mesh = mesh_;
    // Whether every colour drawn over the backdrop so far is a vertex colour (plain shapes, text
    // from white glyphs): then a translucent layer over the whole screen can be folded into those
    // colours instead of blending every pixel of the screen once more.
    bool foldable = true;
    auto add = [&](Graphic& g) {
        mesh.clear();
        std::shared_ptr<UiTexture> tex;
        g.buildMesh(mesh, tex);
        if (mesh.indices.empty()) return;
        // Invisible graphics (hit areas of the touch controls) still take pointers, but a software
        // rasteriser would blend every one of their pixels for nothing.
        if (std::all_of(mesh.vertices.begin(), mesh.vertices.end(),
                        [](const UiMeshVertex& v) { return v.color.a < 0.5f / 255.0f; }))
            return;
        if (!tex && coversScreen(mesh)) {
            const Color& c = mesh.vertices[0].color;
            const uint8_t r = colourByte(c.r), gr = colourByte(c.g), b = colourByte(c.b), a = colourByte(c.a);
            if (a == 255) {  // hides everything drawn before it
                drawList_.clear();
                pieces_.clear();
                batches_.clear();
                pieceIndices_.clear();
                drawList_.backdrop = UiBackdrop{r, gr, b, static_cast<float>(Screen::width),
                                                static_cast<float>(Screen::height)};
                foldable = true;
                return;
            }
            if (drawList_.backdrop && foldable) {
                // Blending is affine in what lies under: dimming the result of the layers is the
                // same as dimming the backdrop and each layer's colour.
                const float alpha = float(a) / 255.0f;
                UiBackdrop& back = *drawList_.backdrop;
                back = {blendOver(r, back.r, alpha), blendOver(gr, back.g, alpha), blendOver(b, back.b, alpha),
                        back.width, back.height};
                for (UiVertex& v : drawList_.vertices) {
                    v.r = blendOver(r, v.r, alpha);
                    v.g = blendOver(gr, v.g, alpha);
                    v.b = blendOver(b, v.b, alpha);
                    v.sr = blendOver(r, v.sr, alpha);
                    v.sg = blendOver(gr, v.sg, alpha);
                    v.sb = blendOver(b, v.sb, alpha);
                }
                return;
            }
        }
        if (tex && !tex->alphaOnly && !tex->textAndShadow) foldable = false;
        const uint32_t texId = textureId(tex);
        const auto base = static_cast<uint32_t>(drawList_.vertices.size());
        const bool plain = texId == 0;
        Vec2 lo(1e30f), hi(-1e30f);
        for (const UiMeshVertex& v : mesh.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            drawList_.vertices.push_back({v.position.x, v.position.y, plain ? kUiPlainWhiteUv : v.uv.x,
                                          plain ? kUiPlainWhiteUv : v.uv.y, colourByte(v.color.r),
                                          colourByte(v.color.g), colourByte(v.color.b), colourByte(v.color.a),
                                          colourByte(v.shadow.r), colourByte(v.shadow.g), colourByte(v.shadow.b),
                                          colourByte(v.shadow.a)});
        }
        const auto first = static_cast<uint32_t>(pieceIndices_.size());
        for (uint32_t i : mesh.indices) pieceIndices_.push_back(base + i);
        place({first, static_cast<uint32_t>(mesh.indices.size()), lo, hi, 0}, texId);
    };
    // Through a closure of one reference: std::function holds that without a heap allocation.
    visitGraphics([&add](Graphic& g, Canvas&) { add(g); });
    // The batches' pieces one after another, each batch one command.
    for (uint32_t b = 0; b < batches_.size(); ++b) {
        const auto first = static_cast<uint32_t>(drawList_.indices.size());
        for (const Piece& p : pieces_)
            if (p.batch == b)
                drawList_.indices.insert(drawList_.indices.end(), pieceIndices_.begin() + p.firstIndex,
                                         pieceIndices_.begin() + p.firstIndex + p.indexCount);
        drawList_.cmds.push_back({batches_[b], first, static_cast<uint32_t>(drawList_.indices.size()) - first});
    }
    navigation.appendFrame(drawList_);
}

// Graphics are drawn in hierarchy order, but two that share no pixel can swap places without a
// pixel changing. Each one joins the first batch of its texture that comes after every batch
// holding a graphic it overlaps, so the shapes of a screen of buttons go in one draw and their
// labels in another: plain shapes never pay for the textured program's reads, and the label
// image is bound once.
void UiSystem::place(Piece piece, uint32_t texture) {
    // The last batch holding a piece it overlaps (boxes that only touch share no pixel centre).
    uint32_t after = 0;
    const auto count = static_cast<uint32_t>(batches_.size());
    for (auto it = pieces_.rbegin(); it != pieces_.rend() && after + 1 < count; ++it)
        if (it->batch > after && it->lo.x < piece.hi.x && piece.lo.x < it->hi.x && it->lo.y < piece.hi.y &&
            piece.lo.y < it->hi.y)
            after = it->batch;
    uint32_t b = after;
    while (b < count && batches_[b] != texture) ++b;
    if (b == count) batches_.push_back(texture);
    piece.batch = b;
    pieces_.push_back(piece);
}

SceneObject* UiSystem::Hit::object() const { return graphic ? &graphic->object() : nullptr; }

void UiSystem::pointerDown(int id, Vec2 p) { queue_.push_back({Kind::Down, id, p}); }
void UiSystem::pointerMove(int id, Vec2 p) { queue_.push_back({Kind::Move, id, p}); }
void UiSystem::pointerUp(int id, Vec2 p) { queue_.push_back({Kind::Up, id, p}); }
void UiSystem::releaseAll() { queue_.push_back({Kind::Cancel, 0, {}}); }

bool UiSystem::isPointerDown(int id) const {
    auto it = pointers_.find(id);
    return it != pointers_.end() && it->second.down;
}

int UiSystem::pressedPointerCount() const {
    return static_cast<int>(std::count_if(pointers_.begin(), pointers_.end(), [](auto& kv) { return kv.second.down; }));
}

void UiSystem::visitGraphics(const std::function<void(Graphic&, Canvas&)>& fn) const {
    App* app = App::currentOrNull();
    if (!app) return;
    // The list is kept between calls (a nested call finds it taken and uses its own).
    std::vector<Canvas*> canvases;
    canvases.swap(canvasScratch_);
    canvases.clear();
    for (Scene* scene : {&app->scene(), &app->persistentScene()}) {
        scene->visitActive([&](SceneObject& o) {
            if (auto* c = o.getComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isRootCanvas())
                canvases.push_back(c);
            return true;
        });
    }
    // Stable by sorting order: an insertion sort of a few canvases, no temporary buffer.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t k = i; k > 0 && canvases[k]->sortingOrder < canvases[k - 1]->sortingOrder; --k)
            std::swap(canvases[k], canvases[k - 1]);
    for (Canvas* c : canvases) visitDrawn(c->object(), *c, fn);
    canvasScratch_.swap(canvases);
}

UiSystem::Hit UiSystem::raycast(Vec2 screenPx) const {
    Hit hit;
    visitGraphics([&](Graphic& g, Canvas& c) {
        if (g.raycastTarget && g.raycast(screenPx)) hit = {&g, &c};  // later draws on top
    });
    return hit;
}

void UiSystem::dispatchUi() {
    // Handlers may queue more input (a scripted tap from a click); that waits for the next pass.
    std::vector<Queued> batch;
    batch.swap(queue_);
    for (const Queued& q : batch) {
        if (q.kind == Kind::Down) navigation.pointerPressed();
        handle(q);
    }
    navigation.update(*this);
}

void UiSystem::sceneUnloading(Scene&) {
    LabelCache::shared().clear();
    for (auto& [id, p] : pointers_) {
        p.current.reset();
        p.hovered.reset();
        p.press.reset();
        p.clickTarget.reset();
        p.drag.reset();
        p.pressHit.reset();
        p.data.dragging = false;
    }
}

void UiSystem::refresh(Pointer& p) {
    p.data.hitObject = p.current.get();
    p.data.pressHitObject = p.pressHit.get();
    p.data.pointerPress = p.press.get();
    p.data.pointerDrag = p.drag.get();
}

void UiSystem::locate(Pointer& p, Vec2 pos) {
    p.data.delta = pos - p.data.position;
    p.data.position = pos;
    const Hit h = raycast(pos);
    p.current = h.object();
    p.data.enterEventCamera = h.canvas ? h.canvas->eventCamera() : nullptr;
    refresh(p);
    updateHover(p, h.object());
}

void UiSystem::updateHover(Pointer& p, SceneObject* next) {
    SceneObject* old = p.hovered.get();
    if (old == next) return;
    const auto oldChain = chain(old), newChain = chain(next);
    SceneObject* common = nullptr;
    for (SceneObject* o : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), o) != oldChain.end()) {
            common = o;
            break;
        }
    p.hovered = next;
    refresh(p);
    for (SceneObject* o : oldChain) {
        if (o == common) break;
        execute<PointerExitHandler>(o, [&](PointerExitHandler& h) { h.onPointerExit(p.data); });
    }
    for (SceneObject* o : newChain) {
        if (o == common) break;
        execute<PointerEnterHandler>(o, [&](PointerEnterHandler& h) { h.onPointerEnter(p.data); });
    }
}

void UiSystem::handle(const Queued& q) {
    if (q.kind == Kind::Cancel) {
        for (auto& [id, p] : pointers_) {
            refresh(p);
            release(p);
            updateHover(p, nullptr);
        }
        pointers_.clear();
        return;
    }
    auto [it, fresh] = pointers_.try_emplace(q.id);
    Pointer& p = it->second;
    if (fresh) {
        p.data.pointerId = q.id;
        p.data.position = q.pos;
    }
    locate(p, q.pos);

    switch (q.kind) {
        case Kind::Move:
            if (p.down) processDrag(p);
            break;
        case Kind::Down: {
            if (p.down) release(p);  // a press without a release in between
            p.down = true;
            p.data.pressPosition = q.pos;
            p.data.delta = {0, 0};
            p.data.eligibleForClick = true;
            p.data.useDragThreshold = true;
            p.data.dragging = false;
            p.data.pressEventCamera = p.data.enterEventCamera;
            SceneObject* hit = p.current.get();
            p.pressHit = hit;
            p.press.reset();
            p.drag.reset();
            refresh(p);
            SceneObject* pressed =
                executeHierarchy<PointerDownHandler>(hit, [&](PointerDownHandler& h) { h.onPointerDown(p.data); });
            SceneObject* clickTarget = findHandler<PointerClickHandler>(hit);
            p.press = pressed ? pressed : clickTarget;
            p.clickTarget = clickTarget;
            p.drag = findHandler<DragHandler>(hit);
            refresh(p);
            execute<InitializePotentialDragHandler>(
                p.drag.get(), [&](InitializePotentialDragHandler& h) { h.onInitializePotentialDrag(p.data); });
            break;
        }
        case Kind::Up:
            release(p);
            if (q.id != 0) {  // a lifted finger no longer hovers anything
                updateHover(p, nullptr);
                pointers_.erase(it);
            }
            break;
        case Kind::Cancel: break;
    }
}

void UiSystem::processDrag(Pointer& p) {
    if (!p.drag) return;
    refresh(p);
    if (!p.data.dragging) {
        const bool far = glm::distance(p.data.pressPosition, p.data.position) >= dragThreshold;
        if (p.data.useDragThreshold && !far) return;
        p.data.dragging = true;
        execute<BeginDragHandler>(p.drag.get(), [&](BeginDragHandler& h) { h.onBeginDrag(p.data); });
    }
    // A drag taken by another object than the press cancels the press: no click follows.
    if (p.press && p.press.get() != p.drag.get()) {
        execute<PointerUpHandler>(p.press.get(), [&](PointerUpHandler& h) { h.onPointerUp(p.data); });
        p.data.eligibleForClick = false;
        p.press.reset();
        refresh(p);
    }
    execute<DragHandler>(p.drag.get(), [&](DragHandler& h) { h.onDrag(p.data); });
}

void UiSystem::release(Pointer& p) {
    if (!p.down) return;
    refresh(p);
    execute<PointerUpHandler>(p.press.get(), [&](PointerUpHandler& h) { h.onPointerUp(p.data); });
    SceneObject* clickNow = findHandler<PointerClickHandler>(p.current.get());
    if (p.data.eligibleForClick && p.clickTarget && p.clickTarget.get() == clickNow) {
        ++p.data.clickCount;
        execute<PointerClickHandler>(clickNow, [&](PointerClickHandler& h) { h.onPointerClick(p.data); });
    }
    if (p.drag && p.data.dragging)
        execute<EndDragHandler>(p.drag.get(), [&](EndDragHandler& h) { h.onEndDrag(p.data); });
    p.down = false;
    p.data.dragging = false;
    p.data.eligibleForClick = false;
    p.press.reset();
    p.clickTarget.reset();
    p.drag.reset();
    p.pressHit.reset();
    refresh(p);
}

std::string UiSystem::tap(SceneObject& obj) {
    if (obj.destroyed()) return fmt::format("{} is destroyed", obj.path());
    if (!obj.activeInHierarchy()) {
        const SceneObject* off = &obj;
        for (Transform* t = &obj.transform(); t; t = t->parent())
            if (!t->object().activeSelf()) off = &t->object();
        return fmt::format("{} is inactive ({} is switched off)", obj.path(), off->path());
    }
    const RectTransform* rt = obj.getComponent<RectTransform>();
    Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    if (!canvas) return fmt::format("{} is not under any canvas", obj.path());
    if (!canvas->isActiveAndEnabled())
        return fmt::format("{}: its canvas {} is disabled", obj.path(), canvas->object().path());
    const Vec2 centre = rt->localToScreen().apply(rt->rect().center());
    if (centre.x < 0 || centre.y < 0 || centre.x > static_cast<float>(Screen::width) ||
        centre.y > static_cast<float>(Screen::height))
        return fmt::format("{} is off screen (centre at {:.0f}, {:.0f})", obj.path(), centre.x, centre.y);
    const Hit hit = raycast(centre);
    if (!hit) return fmt::format("{}: nothing at its centre takes pointer events", obj.path());
    if (!isSelfOrDescendant(*hit.object(), obj))
        return fmt::format("{} is covered by {}", obj.path(), hit.object()->path());
    pointerDown(kTapPointerId, centre);
    pointerUp(kTapPointerId, centre);
    return {};
}

}  // namespace engine
