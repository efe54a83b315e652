/*
 * Turns the device's quality level into render settings, level to tier to settings, worked out
 * anew on each call of current() unless a stored override replaces them whole.
 */
#include "engine/render/RenderQuality.h"

#include "engine/core/Device.h"

namespace engine {

RenderQuality RenderQuality::forTier(RenderTier tier) {
    // The member defaults are the high tier, so the cases list only what differs: medium keeps
    // drawDistanceScale at 1 and lodTolerance at 0.5.
    RenderQuality q;
    switch (tier) {
        case RenderTier::Low:
            q.shadowMap = false;
            q.shadowSamples = 0;
            q.drawDistanceScale = 0.6f;
            q.blobShadows = true;
            q.pixelLighting = false;
            q.lodTolerance = 1.0f;
            break;
        case RenderTier::Medium:
            q.shadowMapSize = 1024;
            q.shadowSamples = 1;
            q.pixelLighting = false;
            break;
        case RenderTier::High: break;
    }
    return q;
}

RenderTier RenderQuality::tierOfLevel(int qualityLevel) {
    // The game sets index 0 on low-end devices and 3 on all others; the settings may pick any.
    if (qualityLevel <= 0) return RenderTier::Low;
    if (qualityLevel <= 2) return RenderTier::Medium;
    return RenderTier::High;
}

namespace {
std::optional<RenderQuality> qualityOverride;
}

RenderQuality RenderQuality::current() {
    return qualityOverride ? *qualityOverride : forTier(tierOfLevel(Device::qualityLevel()));
}

// An empty optional clears the override, and current() follows the device again.
void RenderQuality::setOverride(std::optional<RenderQuality> quality) { qualityOverride = quality; }

std::string_view RenderQuality::tierName(RenderTier tier) {
    switch (tier) {
        case RenderTier::Low: return "low";
        case RenderTier::Medium: return "medium";
        case RenderTier::High: return "high";
    }
    // Reached only by a value cast from outside the enum.
    return "high";
}

}  // namespace engine
