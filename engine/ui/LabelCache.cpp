#include "engine/ui/LabelCache.h"

#include <algorithm>

namespace engine {
namespace {

constexpr int kGap = 1;  // (texels) between pictures, so no sample reads a neighbour

}  // namespace

LabelCache& LabelCache::shared() {
    static LabelCache cache;
    return cache;
}

// The image is made with the first picture placed: a headless run never draws one.
LabelCache::LabelCache() : image_(std::make_shared<UiTexture>()) {
    image_->textAndShadow = true;
    image_->nearest = true;
}

void LabelCache::resize(int height) {
    UiTexture& t = *image_;
    t.width = kWidth;
    t.height = height;
    // Rows run top to bottom, so a taller image keeps every picture where it was.
    t.rgba.resize(size_t(kWidth) * size_t(height) * 2, 0);
    ++t.version;
    t.changedSince = 0;  // no renderer holds version 0: the next upload is whole
}

void LabelCache::restart() {
    shelves_.clear();
    bottom_ = 0;
    ++generation_;
    rebuild_ = true;
}

void LabelCache::clear() {
    restart();
    rebuild_ = false;
    image_->rgba = {};
    image_->width = image_->height = 0;
    ++image_->version;
}

void LabelCache::beginFrame() {
    UiTexture& t = *image_;
    t.changedSince = t.version;
    t.changedRowBegin = t.changedRowEnd = 0;
    rebuild_ = false;
    restartedThisFrame_ = false;
    inUseLastFrame_ = inUse_;
    inUse_ = 0;
}

bool LabelCache::takeRebuildRequest() {
    const bool r = rebuild_;
    rebuild_ = false;
    return r;
}

std::optional<LabelCache::Slot> LabelCache::place(int width, int height, const Slot* old) {
    if (width <= 0 || height <= 0 || width + kGap > kWidth || height + kGap > kLargestHeight) return std::nullopt;
    if (image_->height == 0) resize(kFirstHeight);
    if (old && holds(*old) && old->roomWidth >= width && old->roomHeight >= height)
        return Slot{old->x, old->y, width, height, old->roomWidth, old->roomHeight, generation_};
    const int w = width + kGap, h = height + kGap;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The lowest shelf that takes it without wasting more than a quarter of its height.
        Shelf* best = nullptr;
        for (Shelf& s : shelves_)
            if (s.height >= h && s.height <= h + h / 4 + 2 && s.used + w <= kWidth && (!best || s.height < best->height))
                best = &s;
        if (!best && bottom_ + h <= image_->height) {
            shelves_.push_back({bottom_, h, 0});
            bottom_ += h;
            best = &shelves_.back();
        }
        if (!best && bottom_ + h <= kLargestHeight) {
            int grown = image_->height;
            while (bottom_ + h > grown) grown *= 2;
            resize(std::min(grown, kLargestHeight));
            rebuild_ = true;  // every texture coordinate handed out so far is scaled by the height
            shelves_.push_back({bottom_, h, 0});
            bottom_ += h;
            best = &shelves_.back();
        }
        if (best) {
            const Slot s{best->used, best->y, width, height, width, height, generation_};
            best->used += w;
            return s;
        }
        // Full of pictures, many of them stale: start again, once a frame, and only when the ones
        // in use would fit in half of it; else the labels that find no room go without a picture.
        const long needed = std::max(inUse_, inUseLastFrame_) + long(w) * long(h);
        if (restartedThisFrame_ || needed > long(kWidth) * long(kLargestHeight) / 2) break;
        restartedThisFrame_ = true;
        restart();
    }
    return std::nullopt;
}

uint8_t* LabelCache::texels(const Slot& s) {
    UiTexture& t = *image_;
    if (t.version == t.changedSince) ++t.version;
    if (t.changedRowBegin == t.changedRowEnd) {
        t.changedRowBegin = s.y;
        t.changedRowEnd = s.y + s.height;
    } else {
        t.changedRowBegin = std::min(t.changedRowBegin, s.y);
        t.changedRowEnd = std::max(t.changedRowEnd, s.y + s.height);
    }
    return t.rgba.data() + (size_t(s.y) * size_t(kWidth) + size_t(s.x)) * 2;
}

}  // namespace engine
