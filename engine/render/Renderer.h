#pragma once
// The OpenGL 3.3 core renderer. Needs a current GL context (see GlContext) from init() on.
// A frame: shadow map from the sun, then per camera the opaque batches, the sky behind them (only
// where nothing was drawn: on a software rasteriser every pixel shaded twice shows), transparent
// batches back to front with distance fog; then the UI draw list, the debug readout and the fader.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderQuality.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Scene;

enum class RenderPass { Shadow, Opaque, Sky, Transparent, Ui, Count };
inline constexpr std::array<const char*, size_t(RenderPass::Count)> kRenderPassNames{"shadow", "opaque", "sky",
                                                                                     "transparent", "ui"};

struct RenderStats {
    int drawCalls = 0;
    long triangles = 0;    // submitted, instances counted
    int stateChanges = 0;  // program, vertex array, texture and blend/depth state switches
    int batches = 0;       // instanced scene draws, shadow pass included
    int instances = 0;     // instances uploaded (camera passes and shadow casters)
    int culled = 0;        // objects outside a camera's frustum or hidden behind solids in view
    bool stillShadowsDrawn = false;  // the still casters' shadow map was drawn again whole (not reused)
    long stillShadowTexels = 0;      // shadow map texels drawn again for still casters (strips, changes)
    long movingShadowTexels = 0;     // shadow map texels the moving casters were drawn in
    int cornerLitBatches = 0;        // opaque batches of flat-faced meshes lit at their corners
    double cpuMs = 0;      // (ms) wall time of the last renderFrame call, driver work included
    double queueMs = 0;    // (ms) our own CPU work in it: gathering, batching, sorting
    // (ms) per pass, all views summed; only measured with Renderer::timePasses, which waits for
    // each pass to finish (driver and rasteriser work included) and so costs a little itself.
    std::array<double, size_t(RenderPass::Count)> passMs{};
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;

    // Compiles shaders and creates GL objects. False (with `error` set) when the context lacks
    // something we need.
    bool init(std::string* error = nullptr);
    bool ready() const;

    // Draws the scenes into `framebuffer` (0 = the window) of width x height pixels.
    void renderFrame(const std::vector<const Scene*>& scenes, int width, int height, uint32_t framebuffer = 0);
    // Reads the framebuffer that was drawn last, rows top to bottom, RGBA8.
    std::vector<uint8_t> readPixels(int width, int height, uint32_t framebuffer = 0) const;

    const RenderStats& stats() const { return stats_; }
    // Waits until the GPU (or the software rasteriser) has done all queued work.
    void finish() const;

    // Development aids: a view that replaces the first camera (the free-look camera), and a
    // text line drawn in the top-left corner (the frame-time readout).
    std::optional<ViewSetup> viewOverride;
    std::string debugText;
    bool shadowsEnabled = true;
    bool timePasses = false;  // benchmarks and the F3 readout: finish and time every pass
    bool keepShadowMap = true;  // false: the shadow map is drawn whole every frame, for comparing
    // The shadow map's depth texels as last drawn (rows bottom to top) and its side; desktop GL only.
    std::vector<uint32_t> shadowMapTexels(int* size) const;
    // Meshes whose faces are flat are lit at their corners, each face's alike (the same picture for
    // less); off: as every other mesh, for comparison.
    bool flatCornerLighting = true;
    // Objects wholly behind solid shapes in view are left out of the camera's draws (they still
    // cast shadows); off: drawn anyway, for comparison.
    bool hideOccluded = true;
    // A software rasteriser fills what was flushed while this thread sets up what follows, so the
    // frame is flushed once its pixel-heavy part is queued. Set by init from the driver's name: on
    // a GPU the flush buys nothing, and a tiled one may write its tiles out for it.
    bool flushMidFrame = false;

    // Called once in a frame, right before it first draws into its target: the window presents the
    // frame before there, so all this frame does up to then (the game's update, gathering the scene,
    // the shadow map) runs while the driver may still be filling the frame it presents.
    std::function<void()> beforeTarget;
    // Hands everything drawn so far to the driver without waiting for it.
    void flush() const;

    // The view the first camera had in the last frame (so the free-look camera can start there).
    const ViewSetup& lastMainView() const { return lastMainView_; }

    // GLSL sources are written without a version line; this adds the desktop or ES one, then
    // `defines` (whole "#define" lines).
    static std::string shaderSource(const char* body, bool es, const std::string& defines = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderQueue queue_;
    RenderStats stats_;
    ViewSetup lastMainView_;
};

}  // namespace engine
