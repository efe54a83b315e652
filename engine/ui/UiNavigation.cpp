#include "engine/ui/UiNavigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

constexpr float kStickThreshold = 0.6f;  // stick deflection that counts as a press
constexpr float kSliderStep = 0.1f;      // share of a slider's range per key press
constexpr float kOffAxisWeight = 2.0f;   // how much sideways distance counts against a neighbour

Vec2 centreOf(const Selectable& s) {
    const RectTransform* rt = s.object().getComponent<RectTransform>();
    return rt ? rt->localToScreen().apply(rt->rect().center()) : Vec2{-1, -1};
}

bool onScreen(Vec2 p) { return p.x >= 0 && p.y >= 0 && p.x <= float(Screen::width) && p.y <= float(Screen::height); }

bool isUnder(const SceneObject& candidate, const SceneObject& ancestor) {
    return &candidate == &ancestor || candidate.transform().isChildOf(ancestor.transform());
}

// Asked every frame: the names are looked up once.
const int kReturnKey = keys::index("Return"), kKeypadEnterKey = keys::index("KeypadEnter"),
          kSpaceKey = keys::index("Space"), kUpKey = keys::index("Up"), kDownKey = keys::index("Down"),
          kLeftKey = keys::index("Left"), kRightKey = keys::index("Right"), kTabKey = keys::index("Tab"),
          kLeftShiftKey = keys::index("LeftShift"), kRightShiftKey = keys::index("RightShift");

bool submitPressed() {
    return Input::getKeyDown(kReturnKey) || Input::getKeyDown(kKeypadEnterKey) || Input::getKeyDown(kSpaceKey) ||
           Input::getGamepadButtonDown("a");
}

// A default its screen has switched off right now (a garage's Ride for a bike not owned): with
// nothing focused, a blind Return must not press whatever comes first instead, which is as
// likely a Back. Panels that are closed as a whole do not count, only the control itself.
bool aDefaultIsSwitchedOff() {
    App* app = App::currentOrNull();
    if (!app) return false;
    bool found = false;
    for (Scene* scene : {&app->scene(), &app->persistentScene()}) {
        scene->visitAll([&](SceneObject& o) {
            const Selectable* s = o.getComponent<Selectable>();
            const Transform* parent = o.transform().parent();
            if (s && s->navigable && s->navigationDefault && (!parent || parent->object().activeInHierarchy()))
                found = !o.activeSelf() || !s->interactable();
            return !found;
        });
        if (found) break;
    }
    return found;
}

}  // namespace

std::vector<Selectable*> UiNavigation::candidates(const UiSystem& ui) const {
    std::vector<Selectable*> out;
    ui.visitGraphics([&](Graphic& g, Canvas&) {
        Selectable* s = g.object().getComponent<Selectable>();
        if (!s || !s->navigable || !s->isInteractable()) return;
        if (std::find(out.begin(), out.end(), s) != out.end()) return;
        const Vec2 c = centreOf(*s);
        if (!onScreen(c)) return;
        const UiSystem::Hit hit = ui.raycast(c);
        if (!hit || !isUnder(*hit.object(), s->object())) return;
        out.push_back(s);
    });
    return out;
}

UiNavigation::Move UiNavigation::readMove() {
    Move move = Move::None;
    if (Input::getKeyDown(kUpKey) || Input::getGamepadButtonDown("dpup")) move = Move::Up;
    else if (Input::getKeyDown(kDownKey) || Input::getGamepadButtonDown("dpdown")) move = Move::Down;
    else if (Input::getKeyDown(kLeftKey) || Input::getGamepadButtonDown("dpleft")) move = Move::Left;
    else if (Input::getKeyDown(kRightKey) || Input::getGamepadButtonDown("dpright")) move = Move::Right;
    else if (Input::getKeyDown(kTabKey))
        move = Input::getKey(kLeftShiftKey) || Input::getKey(kRightShiftKey) ? Move::Previous : Move::Next;
    // The stick moves once per deflection: back near the middle before it moves again.
    const Vec2 stick{Input::getGamepadAxis("leftx"), -Input::getGamepadAxis("lefty")};
    Vec2 now{0, 0};
    if (std::abs(stick.x) >= kStickThreshold) now.x = stick.x > 0 ? 1.0f : -1.0f;
    if (std::abs(stick.y) >= kStickThreshold) now.y = stick.y > 0 ? 1.0f : -1.0f;
    if (move == Move::None) {
        if (now.y > 0 && stick_.y <= 0) move = Move::Up;
        else if (now.y < 0 && stick_.y >= 0) move = Move::Down;
        else if (now.x < 0 && stick_.x >= 0) move = Move::Left;
        else if (now.x > 0 && stick_.x <= 0) move = Move::Right;
    }
    stick_ = now;
    return move;
}

void UiNavigation::focus(Selectable* s) {
    if (Selectable* old = focused_.get(); old && old != s) old->setFocused(false);
    focused_ = Ref<Selectable>(s);
    if (s) s->setFocused(true);
}

Selectable* UiNavigation::neighbour(const std::vector<Selectable*>& all, Move move) const {
    Selectable* from = focused_.get();
    if (move == Move::Next || move == Move::Previous) {
        auto it = std::find(all.begin(), all.end(), from);
        if (it == all.end()) return all.front();
        const auto i = static_cast<size_t>(it - all.begin());
        return move == Move::Next ? all[(i + 1) % all.size()] : all[(i + all.size() - 1) % all.size()];
    }
    const Vec2 d = move == Move::Up     ? Vec2{0, 1}
                   : move == Move::Down ? Vec2{0, -1}
                   : move == Move::Left ? Vec2{-1, 0}
                                        : Vec2{1, 0};
    const Vec2 c = centreOf(*from);
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : all) {
        if (s == from) continue;
        const Vec2 v = centreOf(*s) - c;
        const float along = v.x * d.x + v.y * d.y;
        if (along <= 1.0f) continue;  // (px) not in that direction
        const float across = std::abs(v.x * d.y - v.y * d.x);
        const float score = along + kOffAxisWeight * across;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

void UiNavigation::update(UiSystem& ui) {
    const Move move = readMove();
    const bool submit = submitPressed();
    // Nothing to do until a navigation key is used; after that the focus follows panels as they
    // open and close, so the frame is always on something that can be pressed.
    if (move == Move::None && !submit && !visible_) return;
    const std::vector<Selectable*> all = candidates(ui);
    Selectable* current = focused_.get();
    auto isCandidate = [&](Selectable* s) { return s && std::find(all.begin(), all.end(), s) != all.end(); };
    // A pointer press hid the frame: a submit now must not press a control nobody can see, so it
    // goes where a submit with nothing focused goes.
    if (current && !visible_ && submit && move == Move::None) {
        focus(nullptr);
        current = nullptr;
    }
    if (current && !isCandidate(current)) {
        // Covered by a panel that opened over it: back here when that panel closes.
        if (current->isActiveAndEnabled()) {
            covered_.push_back(Ref<Selectable>(current));
            if (covered_.size() > kCoveredDepth) covered_.erase(covered_.begin());
        }
        current = nullptr;
    }
    if (!current) {
        Selectable* fallback = nullptr;
        while (!covered_.empty() && !fallback) {
            if (isCandidate(covered_.back().get())) fallback = covered_.back().get();
            else if (!covered_.back().get() || !covered_.back()->isActiveAndEnabled()) covered_.pop_back();
            else break;  // still covered: a panel above is still open
        }
        if (fallback) covered_.pop_back();
        bool marked = false;
        if (!fallback && !all.empty()) {
            auto it = std::find_if(all.begin(), all.end(), [](Selectable* s) { return s->navigationDefault; });
            marked = it != all.end();
            fallback = marked ? *it : all.front();
        }
        focus(fallback);
        current = fallback;
        if (current && (move != Move::None || (!marked && aDefaultIsSwitchedOff()))) {
            visible_ = true;
            return;  // the first press shows where the focus is
        }
    }
    if (!current || (move == Move::None && !submit)) return;
    visible_ = true;
    if (auto* slider = dynamic_cast<Slider*>(current); slider && (move == Move::Left || move == Move::Right)) {
        const float step = (slider->maxValue() - slider->minValue()) * kSliderStep;
        const float sign = move == Move::Right ? 1.0f : -1.0f;
        slider->setValue(slider->value() +
                         (slider->wholeNumbers() ? sign * std::max(1.0f, std::round(step)) : sign * step));
    } else if (move != Move::None) {
        if (Selectable* next = neighbour(all, move)) focus(next);
    }
    if (submit)
        if (auto* button = dynamic_cast<Button*>(focused_.get())) button->press();
}

void UiNavigation::appendFrame(UiDrawList& list) const {
    if (!frameVisible()) return;
    const RectTransform* rt = focused_->object().getComponent<RectTransform>();
    if (!rt) return;
    const auto corners = rt->worldCorners();
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const float w = frameWidth;
    lo -= Vec2(w, w);
    hi += Vec2(w, w);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const uint8_t r = byte(frameColor.r), g = byte(frameColor.g), b = byte(frameColor.b), a = byte(frameColor.a);
    const auto first = static_cast<uint32_t>(list.indices.size());
    auto quad = [&](Vec2 p0, Vec2 p1) {
        const auto base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({p0.x, p0.y, 0, 0, r, g, b, a});
        list.vertices.push_back({p1.x, p0.y, 0, 0, r, g, b, a});
        list.vertices.push_back({p1.x, p1.y, 0, 0, r, g, b, a});
        list.vertices.push_back({p0.x, p1.y, 0, 0, r, g, b, a});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
    };
    quad(lo, {hi.x, lo.y + w});                    // bottom
    quad({lo.x, hi.y - w}, hi);                    // top
    quad({lo.x, lo.y + w}, {lo.x + w, hi.y - w});  // left
    quad({hi.x - w, lo.y + w}, {hi.x, hi.y - w});  // right
    list.cmds.push_back({0, first, static_cast<uint32_t>(list.indices.size()) - first});
}

}  // namespace engine
