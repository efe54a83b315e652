#pragma once
// What the renderer spends per frame, in three tiers. The game picks a tier from the device's
// quality level (itself chosen from the device memory, and changeable in the settings):
//   low    software GL and low-end phones: no shadow map, a soft blob under shadow casters that
//          want one, the view cut short by the fog, light worked out at the corners of each
//          triangle instead of at every pixel, round shapes coarser sooner
//   medium a smaller shadow map sampled once (the sampler's own 2x2 filter still softens it),
//          light at the corners, the shadow per pixel
//   high   the full shadow map with four filtered samples, everything per pixel
#include <optional>
#include <string_view>

namespace engine {

enum class RenderTier { Low = 0, Medium = 1, High = 2 };

struct RenderQuality {
    bool shadowMap = true;
    int shadowMapSize = 1536;     // (px) llvmpipe pays for every texel; 1536 keeps 5 cm texels at 80 m
    int shadowSamples = 4;        // 1 or 4 filtered taps per fragment
    float drawDistanceScale = 1;  // the cameras' far clip and the fog's end are multiplied by this
    bool blobShadows = false;     // dark discs under objects marked for them, when there is no map
    bool pixelLighting = true;    // else lit per vertex (with no shadow map or a one-tap one)
    float lodTolerance = 0.5f;    // (px) how far a round mesh's facets may stray on screen

    static RenderQuality forTier(RenderTier tier);
    // The tier of a device quality level (an index into Device::qualityNames(), 0 = the lowest).
    static RenderTier tierOfLevel(int qualityLevel);
    static std::string_view tierName(RenderTier tier);

    // What this frame draws with: the override when one is set (benchmarks, a settings preview),
    // else the tier of the device's quality level.
    static RenderQuality current();
    static void setOverride(std::optional<RenderQuality> quality);
};

}  // namespace engine
