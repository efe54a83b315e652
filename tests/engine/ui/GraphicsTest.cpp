#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/SceneObject.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiMesh.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

using GraphicsTest = UiFixture;

float area(const std::vector<std::vector<Vec2>>& polygons) {
    float a = 0;
    for (const auto& p : polygons)
        for (size_t i = 0; i < p.size(); ++i) {
            const Vec2 u = p[i], v = p[(i + 1) % p.size()];
            a += (u.x * v.y - v.x * u.y) * 0.5f;
        }
    return a;
}

TEST_F(GraphicsTest, FillAmountCutsTheImageArea) {
    Image& image = *box("Bar", nullptr, {0, 0}, {200, 100}).getComponent<Image>();
    image.type = Image::Type::Filled;
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount, radius;
        float expectedArea;
    };
    const float full = 200 * 100;
    const float r = 20, rounded = full - (4 - math::kPi) * r * r;
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.25f, 0, full * 0.25f},
        {Image::FillMethod::Horizontal, 1, 0.6f, 0, full * 0.6f},
        {Image::FillMethod::Vertical, 0, 0.5f, 0, full * 0.5f},
        {Image::FillMethod::Radial360, 0, 0.25f, 0, full * 0.25f},
        {Image::FillMethod::Radial360, 2, 0.75f, 0, full * 0.75f},
        {Image::FillMethod::Radial360, 1, 0.125f, 0, full * 0.125f},  // from the right: an eighth of a rect
        {Image::FillMethod::Horizontal, 0, 0.0f, 0, 0},
        {Image::FillMethod::Horizontal, 0, 1.0f, r, rounded},
        {Image::FillMethod::Horizontal, 0, 0.5f, r, rounded * 0.5f},
    };
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillAmount = c.amount;
        image.cornerRadius = c.radius;
        EXPECT_NEAR(area(image.localPolygons()), c.expectedArea, full * 0.003f)
            << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
}

TEST_F(GraphicsTest, RadialFillStartsAtTheOriginAndTurnsClockwise) {
    Image& image = *box("Dial", nullptr, {0, 0}, {100, 100}).getComponent<Image>();
    image.type = Image::Type::Filled;
    image.fillMethod = Image::FillMethod::Radial360;
    image.fillAmount = 0.25f;  // from the bottom, clockwise: the bottom-left quarter
    for (const auto& poly : image.localPolygons())
        for (Vec2 p : poly) {
            EXPECT_LE(p.x, 50.001f);  // left of the centre (pivot bottom-left, centre at 50, 50)
            EXPECT_LE(p.y, 50.001f);  // below it
        }
}

TEST_F(GraphicsTest, TextWrapsAndAligns) {
    ASSERT_NE(Font::regular(), nullptr) << "fonts/DejaVuSans.ttf must ship in content";
    SceneObject& o = box("Label", nullptr, {100, 100}, {200, 100}, false);
    Text& t = o.addComponent<Text>();
    t.fontSize = 20;
    t.text = "Level complete! Well done rider";
    t.alignment = TextAnchor::MiddleCenter;
    const auto lines = t.layout();
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(l.box.width, 200.0f) << l.text;
        EXPECT_NEAR(l.box.x + l.box.width * 0.5f, 100.0f, 0.5f) << l.text;  // pivot bottom-left: x 0..200
        joined += (joined.empty() ? "" : " ") + l.text;
    }
    EXPECT_EQ(joined, t.text);
    t.alignment = TextAnchor::UpperRight;
    t.text = "12:05\n3";
    const auto right = t.layout();
    ASSERT_EQ(right.size(), 2u);
    EXPECT_NEAR(right[0].box.x + right[0].box.width, 200.0f, 1e-3f);
    EXPECT_NEAR(right[0].box.y + right[0].box.height, 100.0f, 1e-3f);
    EXPECT_GT(t.preferredWidth(), right[1].box.width);
}

// How many of the mesh's triangles hold a point (edges shared by two triangles count for one).
int trianglesHolding(const UiMesh& mesh, Vec2 p) {
    int n = 0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                   c = mesh.vertices[mesh.indices[i + 2]].position;
        auto side = [&p](Vec2 u, Vec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) ++n;
    }
    return n;
}

TEST_F(GraphicsTest, RoundedShapesAreCutIntoFewBigTrianglesCoveringTheOutlineOnce) {
    struct Case {
        const char* what;
        Vec2 size;
        float radius;
    };
    const Case cases[] = {
        {"panel", {300, 120}, 20},
        {"pill", {60, 200}, 40},     // radius clamped to half the width: no top or bottom band
        {"circle", {100, 100}, 50},  // every corner centre in one point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image& image = *box(c.what, nullptr, {100, 100}, c.size).getComponent<Image>();
        image.cornerRadius = c.radius;
        UiMesh mesh;
        std::shared_ptr<UiTexture> tex;
        image.buildMesh(mesh, tex);
        // The rasteriser walks each triangle's bounding box: a fan from one outline point lays a
        // sliver per outline point across the shape.
        float boxes = 0;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            Vec2 lo(1e9f), hi(-1e9f);
            for (size_t k = 0; k < 3; ++k) {
                lo = glm::min(lo, mesh.vertices[mesh.indices[i + k]].position);
                hi = glm::max(hi, mesh.vertices[mesh.indices[i + k]].position);
            }
            boxes += (hi.x - lo.x) * (hi.y - lo.y);
        }
        EXPECT_LT(boxes, 4.0f * c.size.x * c.size.y);  // a fan from one outline point: 6.5 to 9.5 times
        // Every sample point inside the outline is in exactly one triangle, every one outside in none.
        const float radius = std::min(c.radius, std::min(c.size.x, c.size.y) * 0.5f);
        for (float y = 0.37f; y < c.size.y; y += 3.1f)
            for (float x = 0.41f; x < c.size.x; x += 3.3f) {
                const Vec2 corner(std::clamp(x, radius, c.size.x - radius), std::clamp(y, radius, c.size.y - radius));
                const bool inside = glm::length(Vec2(x, y) - corner) < radius - 0.6f;
                const bool outside = glm::length(Vec2(x, y) - corner) > radius + 0.1f;
                if (!inside && !outside) continue;  // on the outline's chords
                ASSERT_EQ(trianglesHolding(mesh, Vec2(100, 100) + Vec2(x, y)), inside ? 1 : 0) << x << ", " << y;
            }
        image.object().setActive(false);
    }
}

// A picture is drawn only where a texel can show through the bilinear filter: every point whose
// four nearest texels hold some alpha is covered once, and see-through margins are left out.
TEST_F(GraphicsTest, APictureIsDrawnOnlyWhereItsTexelsCanShow) {
    constexpr int kSide = 64;
    auto picture = [](auto&& visible) {
        auto t = std::make_shared<UiTexture>();
        t->width = t->height = kSide;
        t->rgba.assign(size_t(kSide) * kSide * 4, 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (visible(x, y)) t->rgba[(size_t(y) * kSide + size_t(x)) * 4 + 3] = 200;
        t->version = 1;
        return t;
    };
    struct Case {
        const char* what;
        std::function<bool(int, int)> visible;
        float most, least;  // share of the image's area the mesh may and must cover
    };
    const Case cases[] = {
        // A needle across the square with a hub at one end, as the speedometer's.
        {"needle",
         [](int x, int y) {
             const float along = (float(x) - 10) * 0.7f + (float(y) - 50) * -0.7f;
             const float across = (float(x) - 10) * 0.7f + (float(y) - 50) * 0.7f;
             return (along > 0 && along < 52 && std::abs(across) < 1.5f) || (x - 10) * (x - 10) + (y - 50) * (y - 50) < 16;
         },
         0.25f, 0.02f},
        {"corner texel", [](int x, int y) { return x == 0 && y == 0; }, 0.002f, 0.0002f},
        {"opaque", [](int, int) { return true; }, 1.0001f, 0.9999f},
        {"empty", [](int, int) { return false; }, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = box(c.what, nullptr, {100, 100}, {128, 128});
        o.transform().setRotation(math::angleAxis(30.0f, Vec3(0, 0, 1)));
        Image& image = *o.getComponent<Image>();
        image.texture = picture(c.visible);
        UiMesh mesh;
        std::shared_ptr<UiTexture> tex;
        image.buildMesh(mesh, tex);
        EXPECT_EQ(tex, image.texture);
        // The same triangles in texel space (the mesh carries each corner's texture coordinate).
        UiMesh texels = mesh;
        for (UiMeshVertex& v : texels.vertices) v.position = v.uv * float(kSide);
        float covered = 0;
        for (size_t i = 0; i + 2 < texels.indices.size(); i += 3) {
            const Vec2 a = texels.vertices[texels.indices[i]].position, b = texels.vertices[texels.indices[i + 1]].position,
                       d = texels.vertices[texels.indices[i + 2]].position;
            covered += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        EXPECT_LE(covered, c.most * kSide * kSide);
        EXPECT_GE(covered, c.least * kSide * kSide);
        for (float y = 0.1357f; y < kSide; y += 0.3711f)
            for (float x = 0.1234f; x < kSide; x += 0.4123f) {
                const int x0 = int(std::floor(x - 0.5f)), y0 = int(std::floor(y - 0.5f));
                bool shows = false;
                for (int ty = std::max(y0, 0); ty <= std::min(y0 + 1, kSide - 1); ++ty)
                    for (int tx = std::max(x0, 0); tx <= std::min(x0 + 1, kSide - 1); ++tx) shows = shows || c.visible(tx, ty);
                if (shows) {
                    ASSERT_EQ(trianglesHolding(texels, {x, y}), 1) << x << ", " << y;
                }
            }
        o.setActive(false);
    }
}

TEST_F(GraphicsTest, ATextDrawnAgainFollowsEveryChangeToWhatItShows) {
    SceneObject& label = box("Label", nullptr, {10, 10}, {300, 60}, false);
    Text& text = label.addComponent<Text>();
    text.text = "12";
    text.fontSize = 30;
    auto positions = [&] {
        UiMesh mesh;
        std::shared_ptr<UiTexture> tex;
        text.buildMesh(mesh, tex);
        std::vector<Vec2> out;
        for (const UiMeshVertex& v : mesh.vertices) out.push_back(v.position);
        return out;
    };
    const std::vector<Vec2> first = positions();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(positions(), first) << "drawn again unchanged";
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"text", [&] { text.text = "123"; }},
        {"size", [&] { text.fontSize = 20; }},
        {"alignment", [&] { text.alignment = TextAnchor::MiddleCenter; }},
        {"box", [&] { rectTransformOf(label).sizeDelta = {200, 60}; }},
        {"place", [&] { rectTransformOf(label).anchoredPosition = {40, 10}; }},
        {"shadow", [&] { text.shadow = true; }},  // the picture grows by the shadow's offset
        {"shadow offset", [&] { text.shadowOffset = {4, -4}; }},
    };
    std::vector<Vec2> before = first;
    for (const Change& c : changes) {
        c.apply();
        const std::vector<Vec2> now = positions();
        EXPECT_NE(now, before) << c.what;
        before = now;
    }
}

// Graphics that share no pixel may be drawn out of hierarchy order; ones that overlap keep it.
// Each draw is one texture's: plain shapes in plain draws, labels from the label image.
TEST_F(GraphicsTest, DrawListGroupsGraphicsThatShareNoPixel) {
    enum Kind { Box, Label, Picture };
    struct Shape {
        const char* name;
        Vec2 at, size;
        Kind kind;
    };
    struct Case {
        const char* what;
        std::vector<Shape> shapes;  // in hierarchy order; each gets its own red level
        std::vector<std::vector<int>> draws;  // the shapes of each draw, in drawing order
    };
    const Case cases[] = {
        {"two buttons: the boxes in one draw, the labels in the next",
         {{"Button1", {0, 0}, {200, 60}, Box}, {"Label1", {10, 10}, {180, 40}, Label},
          {"Button2", {300, 0}, {200, 60}, Box}, {"Label2", {310, 10}, {180, 40}, Label}},
         {{0, 2}, {1, 3}}},
        {"a box over a label stays after it",
         {{"Back", {0, 0}, {600, 400}, Box}, {"Label", {10, 10}, {300, 50}, Label},
          {"Front", {0, 0}, {50, 50}, Box}},
         {{0}, {1}, {2}}},
        {"boxes that only touch share no pixel",
         {{"Left", {0, 0}, {100, 100}, Box}, {"Middle", {100, 0}, {100, 100}, Picture},
          {"Right", {200, 0}, {100, 100}, Box}},
         {{0, 2}, {1}}},
        {"a label waits for the box under it, and joins the labels drawn after that box",
         {{"Label1", {0, 0}, {200, 50}, Label}, {"Panel", {300, 0}, {300, 300}, Box},
          {"Label2", {310, 10}, {200, 50}, Label}, {"Box", {700, 0}, {50, 50}, Box}},
         {{0}, {1, 3}, {2}}},
    };
    auto picture = std::make_shared<UiTexture>(UiTexture{1, 1, {255, 255, 255, 255}, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SceneObject*> made;
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            const Shape& s = c.shapes[i];
            SceneObject& o = box(s.name, nullptr, s.at, s.size, s.kind != Label);
            const Color colour{float(10 * (i + 1)) / 255.0f, 0, 0, 1};
            if (s.kind == Picture) o.getComponent<Image>()->texture = picture;
            if (s.kind == Label) {
                Text& t = o.addComponent<Text>();
                t.text = "Go";
                t.fontSize = 30;
                t.color = colour;
            } else {
                o.getComponent<Image>()->color = colour;
            }
            made.push_back(&o);
        }
        const UiDrawList& list = uiDrawSource()();
        ASSERT_EQ(list.cmds.size(), c.draws.size());
        for (size_t d = 0; d < c.draws.size(); ++d) {
            const UiDrawCmd& cmd = list.cmds[d];
            // The shapes a draw holds, in order, told apart by their red.
            std::vector<int> shapes;
            for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; i += 3) {
                const int shape = list.vertices[list.indices[i + 2]].r / 10 - 1;
                if (shapes.empty() || shapes.back() != shape) shapes.push_back(shape);
            }
            EXPECT_EQ(shapes, c.draws[d]) << "draw " << d;
            ASSERT_FALSE(shapes.empty());
            const Kind kind = c.shapes[size_t(shapes.front())].kind;
            EXPECT_EQ(cmd.texture != 0, kind != Box) << "draw " << d;
            if (kind == Box) {
                EXPECT_EQ(list.vertices[list.indices[cmd.firstIndex]].u, kUiPlainWhiteUv);
            } else {
                const UiTexture* image = uiTexture(cmd.texture);
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->textAndShadow, kind == Label) << "draw " << d;
            }
        }
        size_t drawn = 0;
        for (const UiDrawCmd& cmd : list.cmds) drawn += cmd.indexCount;
        EXPECT_EQ(drawn, list.indices.size());
        for (SceneObject* o : made) app.destroy(*o);
        frame();
    }
}

// A full-screen opaque quad hides what is under it, so the list starts there as a clear colour; a
// full-screen see-through one over such a backdrop is folded into the colours under it (blending is
// affine in the colour under), unless an image's own colours lie under it.
TEST_F(GraphicsTest, FullScreenQuadsBecomeTheBackdropOrFoldIntoIt) {
    struct Case {
        const char* what;
        Vec2 backSize;
        float backAlpha;
        float dimAlpha;  // 0: no dim layer
        bool imageUnderDim;
        bool backdrop;
        uint8_t backdropRed;  // when there is one
        size_t quads;         // left in the list: the mark, the dim, the image
    };
    const Case cases[] = {
        {"opaque backdrop", {1280, 720}, 1, 0, false, true, 200, 1},
        {"backdrop bigger than the screen", {1400, 800}, 1, 0, false, true, 200, 1},
        {"short of the screen", {1279, 720}, 1, 0, false, false, 0, 2},
        {"see-through backdrop", {1280, 720}, 0.5f, 0, false, false, 0, 2},
        {"dim folded in", {1280, 720}, 1, 0.5f, false, true, 100, 1},
        {"dim over an image's own colours", {1280, 720}, 1, 0.5f, true, true, 200, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& back = box("Back", nullptr, {0, 0}, c.backSize);
        back.getComponent<Image>()->color = {200 / 255.0f, 0, 0, c.backAlpha};
        SceneObject& mark = box("Mark", nullptr, {10, 10}, {20, 20});
        mark.getComponent<Image>()->color = {0, 1, 0, 1};
        auto picture = std::make_shared<UiTexture>(UiTexture{1, 1, {9, 9, 9, 255}, 1});
        SceneObject* image = nullptr;
        if (c.imageUnderDim) {
            image = &box("Picture", nullptr, {40, 10}, {20, 20});
            image->getComponent<Image>()->texture = picture;
        }
        SceneObject* dim = nullptr;
        if (c.dimAlpha > 0) {
            dim = &box("Dim", nullptr, {0, 0}, {1280, 720});
            dim->getComponent<Image>()->color = {0, 0, 0, c.dimAlpha};
        }
        const UiDrawList& list = uiDrawSource()();
        EXPECT_EQ(list.backdrop.has_value(), c.backdrop);
        if (c.backdrop && list.backdrop) {
            EXPECT_EQ(list.backdrop->r, c.backdropRed);
            EXPECT_EQ(list.backdrop->width, 1280.0f);
        }
        EXPECT_EQ(list.indices.size(), c.quads * 6);
        // The mark is drawn first in the list either way; dimmed when the dim was folded (its alpha
        // is the byte 128: 255 x 127/255).
        ASSERT_FALSE(list.indices.empty());
        const UiVertex& first = list.vertices[list.indices[c.backdrop ? 0 : 6]];
        EXPECT_EQ(first.g, c.dimAlpha > 0 && !c.imageUnderDim ? 127 : 255);
        for (SceneObject* o : {&back, &mark, image, dim})
            if (o) app.destroy(*o);
        frame();
    }
}

// A dim folded into the colours under it dims a label's shadow as it dims the text.
TEST_F(GraphicsTest, AFoldedDimDimsALabelsShadowToo) {
    SceneObject& back = box("Back", nullptr, {0, 0}, {1280, 720});
    back.getComponent<Image>()->color = {1, 1, 1, 1};
    Text& text = box("Label", nullptr, {10, 10}, {300, 60}, false).addComponent<Text>();
    text.text = "Go";
    text.fontSize = 30;
    text.color = {1, 1, 1, 1};
    text.shadow = true;
    text.shadowColor = {0, 0, 1, 0.5f};
    box("Dim", nullptr, {0, 0}, {1280, 720}).getComponent<Image>()->color = {0, 0, 0, 0.5f};
    const UiDrawList& list = uiDrawSource()();
    ASSERT_TRUE(list.backdrop);
    ASSERT_EQ(list.indices.size(), 6u) << "the label alone, its shadow in the same quad";
    const UiVertex& v = list.vertices[list.indices[2]];
    EXPECT_EQ(v.r, 127);
    EXPECT_EQ(v.sb, 127);
    EXPECT_EQ(v.sa, 128) << "alpha is not folded";
}

}  // namespace
}  // namespace engine::test
