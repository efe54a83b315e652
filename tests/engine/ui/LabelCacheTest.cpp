// Labels drawn as pictures: the shared image's places, and a label that looks as its glyph quads
// did. The pictures are rendered offscreen (SDL_VIDEODRIVER=offscreen without a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/render/Screenshot.h"
#include "engine/ui/LabelCache.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::test {
namespace {

bool overlap(const LabelCache::Slot& a, const LabelCache::Slot& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(LabelCache, PlacesDoNotOverlapAndAChangedLabelKeepsItsPlaceWhenItFits) {
    LabelCache cache;
    cache.beginFrame();
    std::vector<LabelCache::Slot> slots;
    for (int i = 0; i < 40; ++i) {
        const auto s = cache.place(100 + 37 * (i % 5), 20 + 9 * (i % 3));
        ASSERT_TRUE(s) << i;
        for (const auto& other : slots) EXPECT_FALSE(overlap(*s, other)) << i;
        slots.push_back(*s);
    }
    const auto same = cache.place(90, 18, &slots[0]);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->x, slots[0].x);
    EXPECT_EQ(same->y, slots[0].y);
    EXPECT_EQ(same->width, 90);
    const auto back = cache.place(100, 20, &*same);  // as big as it was: the room is still there
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, slots[0].x);
    EXPECT_EQ(back->y, slots[0].y);
    const auto bigger = cache.place(400, 20, &slots[0]);
    ASSERT_TRUE(bigger);
    for (const auto& other : slots) EXPECT_FALSE(overlap(*bigger, other));
    EXPECT_FALSE(cache.place(LabelCache::kWidth, 10)) << "wider than the image";
    EXPECT_FALSE(cache.place(10, LabelCache::kLargestHeight)) << "taller than the image can grow";
    EXPECT_FALSE(cache.place(0, 10));
    EXPECT_FALSE(cache.takeRebuildRequest()) << "nothing moved";
}

TEST(LabelCache, GrowsKeepingItsPicturesThenStartsAgainOnceAFrame) {
    LabelCache cache;
    cache.beginFrame();
    const auto first = cache.place(2000, 200);
    ASSERT_TRUE(first);
    cache.texels(*first)[0] = 77;
    const auto second = cache.place(2000, 200);  // the first height is 256
    ASSERT_TRUE(second);
    EXPECT_GT(cache.image()->height, LabelCache::kFirstHeight);
    EXPECT_TRUE(cache.holds(*first));
    EXPECT_EQ(cache.texels(*first)[0], 77) << "growing kept the picture";
    EXPECT_TRUE(cache.takeRebuildRequest()) << "texture coordinates handed out are scaled by the height";
    EXPECT_FALSE(cache.takeRebuildRequest());

    while (cache.place(2000, 200)) {
    }
    // The last call started the image again, found it still too small for this frame, and gave up.
    EXPECT_EQ(cache.image()->height, LabelCache::kLargestHeight);
    EXPECT_FALSE(cache.holds(*first));
    EXPECT_TRUE(cache.takeRebuildRequest());

    cache.beginFrame();  // the next frame may start again
    const auto later = cache.place(2000, 200);
    ASSERT_TRUE(later);
    EXPECT_TRUE(cache.holds(*later));
}

TEST(LabelCache, DoesNotStartAgainWhenThePicturesInUseWouldNotFitAnyway) {
    LabelCache cache;
    std::vector<LabelCache::Slot> shown;
    for (int frame = 0; frame < 2; ++frame) {  // placed in the first frame, kept in the second
        SCOPED_TRACE(frame);
        cache.beginFrame();
        for (int i = 0; frame == 0 && i < 5; ++i) {
            const auto s = cache.place(2000, 200);
            ASSERT_TRUE(s);
            shown.push_back(*s);
        }
        for (const auto& s : shown) cache.use(s);
        EXPECT_FALSE(cache.place(2000, 200)) << "full, and starting again would not make room";
        for (const auto& s : shown) EXPECT_TRUE(cache.holds(s));
    }
}

TEST(LabelCache, AFrameReportsTheRowsItChangedSinceTheVersionTheRendererHolds) {
    LabelCache cache;
    cache.beginFrame();
    const auto a = cache.place(50, 10);
    const auto b = cache.place(50, 30);
    ASSERT_TRUE(a && b);
    cache.beginFrame();
    const UiTexture& image = *cache.image();
    const uint64_t held = image.version;
    EXPECT_EQ(image.changedSince, held);
    cache.texels(*b);
    cache.texels(*a);
    EXPECT_EQ(image.version, held + 1) << "one new version a frame";
    EXPECT_EQ(image.changedRowBegin, std::min(a->y, b->y));
    EXPECT_EQ(image.changedRowEnd, std::max(a->y + a->height, b->y + b->height));
    cache.place(2000, 250);  // grows: the renderer must take it whole
    EXPECT_NE(image.changedSince, held);
    EXPECT_NE(image.changedSince, image.version);
}

struct LabelPictureTest : UiFixture {
    ~LabelPictureTest() override { Canvas::uiScale = 1.0f; }

    FrameImage capture() {
        std::string error;
        FrameImage img = captureFrame(app, 640, 360, &error);
        EXPECT_FALSE(img.rgba.empty()) << error;
        return img;
    }
};

// The picture covers the pixels the glyph quads covered, as they covered them, at any scale, at
// any fraction of a pixel, with a shadow of its own fraction.
TEST_F(LabelPictureTest, LooksAsItsGlyphQuadsDid) {
    struct Case {
        float uiScale;
        Vec2 position;  // (canvas units) bottom-left
        bool shadow;
        TextAnchor alignment;
    };
    const Case cases[] = {
        {1.0f, {20, 200}, false, TextAnchor::UpperLeft},
        {1.5f, {20.25f, 130.5f}, true, TextAnchor::MiddleCenter},
        {1.37f, {13.7f, 40.3f}, true, TextAnchor::LowerRight},
    };
    Screen::width = 640;
    Screen::height = 360;
    SceneObject& back = box("Back", nullptr, {0, 0}, {2000, 2000});  // the backdrop at every scale
    back.getComponent<Image>()->color = {0.1f, 0.2f, 0.3f, 1};
    SceneObject& label = box("Label", nullptr, {0, 0}, {560, 120}, false);
    Text& text = label.addComponent<Text>();
    text.text = "Wavy TT, fj! 0:42.17";
    text.fontSize = 40;
    text.color = {1, 0.9f, 0.4f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uiScale);
        Canvas::uiScale = c.uiScale;
        rectTransformOf(label).anchoredPosition = c.position;
        text.shadow = c.shadow;
        text.alignment = c.alignment;

        Text::usePictures = false;
        const FrameImage glyphs = capture();
        Text::usePictures = true;
        const FrameImage picture = capture();
        const UiDrawList& list = uiDrawSource()();
        EXPECT_EQ(list.indices.size(), 6u) << "one quad, shadow and all, over the backdrop";

        ASSERT_EQ(glyphs.rgba.size(), picture.rgba.size());
        int worst = 0, inked = 0, off = 0;
        for (size_t i = 0; i < glyphs.rgba.size(); ++i) {
            const int d = std::abs(int(glyphs.rgba[i]) - int(picture.rgba[i]));
            worst = std::max(worst, d);
            off += d > 2 ? 1 : 0;
            if (i % 4 == 0 && glyphs.rgba[i] > 150) ++inked;  // the text's red over the dark backdrop
        }
        EXPECT_GT(inked, 150) << "the label was drawn";
        // Rounding alone; and where two glyphs of the half-black shadow overlap, the picture lays
        // their coverage over each other before it is dimmed, not each glyph's dimmed colour.
        EXPECT_LE(worst, c.shadow ? 8 : 2);
        EXPECT_LE(off, 12);
    }
}

}  // namespace
}  // namespace engine::test
