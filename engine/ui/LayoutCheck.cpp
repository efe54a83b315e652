#include "engine/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

constexpr float kTolerance = 1.0f;    // (px) rounding and anti-aliasing slack on every edge
constexpr float kShadowSlack = 3.0f;  // (px) a text's drop shadow may stand out of its box
constexpr float kMinGap = 6.0f;       // (px) two texts on one line closer than this read as one

struct Box {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    void add(Vec2 p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool overlaps(const Box& o) const {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > kTolerance &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > kTolerance;
    }
    bool contains(const Box& o) const {
        return o.x0 >= x0 - kTolerance && o.y0 >= y0 - kTolerance && o.x1 <= x1 + kTolerance && o.y1 <= y1 + kTolerance;
    }
};

struct Drawn {
    SceneObject* object;
    Box box;
    int order;     // draw order
    bool control;  // a text or a button (checked); else an opaque image (a possible cover)
    bool text;
};

Box rectBox(const SceneObject& o) {
    Box b;
    if (const auto* rt = o.getComponent<RectTransform>())
        for (const Vec2& p : rt->worldCorners()) b.add(p);
    return b;
}

// A turned image (a dial's needle) fills little of its bounding box, so only upright ones count.
bool axisAligned(const SceneObject& o) {
    const auto* rt = o.getComponent<RectTransform>();
    if (!rt) return false;
    const auto c = rt->worldCorners();  // bottom-left, top-left, top-right, bottom-right
    return std::abs(c[0].x - c[1].x) < 0.5f && std::abs(c[1].y - c[2].y) < 0.5f;
}

bool related(const SceneObject& a, const SceneObject& b) {
    return &a == &b || a.transform().isChildOf(b.transform()) || b.transform().isChildOf(a.transform());
}

}  // namespace

std::vector<std::string> findLayoutProblems(const UiSystem& ui) {
    const SafeInsets in = Screen::safeInsets();
    const Box safe{float(in.left), float(in.bottom), float(Screen::width - in.right), float(Screen::height - in.top)};
    std::vector<Drawn> drawn;
    std::vector<const SceneObject*> buttonsSeen;
    UiMesh mesh;
    int order = 0;
    ui.visitGraphics([&](Graphic& g, Canvas&) {
        ++order;
        SceneObject& o = g.object();
        if (auto* text = dynamic_cast<Text*>(&g)) {
            if (text->text.empty() || text->drawnColor().a <= 0.01f) return;
            mesh.clear();
            std::shared_ptr<UiTexture> tex;
            text->buildMesh(mesh, tex);
            Box glyphs;
            for (const UiMeshVertex& v : mesh.vertices) glyphs.add(v.position);
            if (!glyphs.empty()) drawn.push_back({&o, glyphs, order, true, true});
            return;
        }
        if (o.getComponent<Button>() && std::find(buttonsSeen.begin(), buttonsSeen.end(), &o) == buttonsSeen.end()) {
            buttonsSeen.push_back(&o);
            const Box b = rectBox(o);
            // A button as large as the (safe) screen is a "tap anywhere" surface, not a control to lay out.
            const bool wholeScreen =
                b.x1 - b.x0 >= safe.x1 - safe.x0 - kTolerance && b.y1 - b.y0 >= safe.y1 - safe.y0 - kTolerance;
            if (!b.empty() && !wholeScreen) drawn.push_back({&o, b, order, true, false});
        }
        if (dynamic_cast<Image*>(&g) && g.drawnColor().a >= kCoverAlpha && axisAligned(o)) {
            const Box b = rectBox(o);
            if (!b.empty()) drawn.push_back({&o, b, order, false, false});
        }
    });

    std::vector<std::string> problems;
    const Box screen{0, 0, float(Screen::width), float(Screen::height)};
    for (const Drawn& a : drawn) {
        if (!a.control) continue;
        if (!screen.contains(a.box))
            problems.push_back(fmt::format("{} is cut by the screen's edge", a.object->path()));
        else if (!safe.contains(a.box))
            problems.push_back(fmt::format("{} reaches into the unsafe inset", a.object->path()));
        if (a.text) {
            const Box own = rectBox(*a.object);
            Box slack = own;  // the house text shadow sits a few pixels off the box
            slack.x0 -= kShadowSlack;
            slack.y0 -= kShadowSlack;
            slack.x1 += kShadowSlack;
            slack.y1 += kShadowSlack;
            if (!own.empty() && !slack.contains(a.box))
                problems.push_back(fmt::format("{} runs out of its box", a.object->path()));
        }
    }
    // Something drawn after `a` hides it on purpose when an opaque panel between them holds it whole.
    auto hiddenBefore = [&](const Drawn& a, const Drawn& b) {
        for (const Drawn& c : drawn)
            if (!c.control && c.order > a.order && c.order <= b.order && !related(*c.object, *a.object) &&
                c.box.contains(a.box))
                return true;
        return false;
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& a = drawn[i];
        if (!a.control) continue;
        for (size_t j = 0; j < drawn.size(); ++j) {
            const Drawn& b = drawn[j];
            if (related(*a.object, *b.object) || !a.box.overlaps(b.box)) continue;
            // A control running into another box drawn under it (an instruction bar, a banner).
            if (!b.control && b.order < a.order) {
                if (!b.box.contains(a.box) && !hiddenBefore(b, a))
                    problems.push_back(fmt::format("{} runs into {}", a.object->path(), b.object->path()));
                continue;
            }
            if (b.order < a.order || (b.order == a.order && j <= i)) continue;
            if (!a.box.overlaps(b.box) || hiddenBefore(a, b)) continue;
            if (b.control) {
                problems.push_back(fmt::format("{} overlaps {}", a.object->path(), b.object->path()));
            } else if (!b.box.contains(a.box)) {
                problems.push_back(fmt::format("{} is partly covered by {}", a.object->path(), b.object->path()));
            }
        }
    }
    // Texts side by side on one line need a gap, or "0:00.14Best" reads as one word.
    for (const Drawn& a : drawn)
        for (const Drawn& b : drawn) {
            if (!a.text || !b.text || &a == &b || related(*a.object, *b.object)) continue;
            const bool sameLine =
                std::min(a.box.y1, b.box.y1) - std::max(a.box.y0, b.box.y0) > 0.5f * (a.box.y1 - a.box.y0);
            const float gap = b.box.x0 - a.box.x1;
            if (sameLine && gap >= -kTolerance && gap < kMinGap && !hiddenBefore(a, b) && !hiddenBefore(b, a))
                problems.push_back(fmt::format("{} runs up against {}", a.object->path(), b.object->path()));
        }
    std::sort(problems.begin(), problems.end());
    problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
    return problems;
}

}  // namespace engine
