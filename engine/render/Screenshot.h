#pragma once
// Screenshots: the current state of the app's scenes drawn into an offscreen framebuffer and
// written as PNG. Works in the window and headless; headless it opens a hidden offscreen GL
// context on first use (needs SDL_VIDEODRIVER=offscreen when there is no display).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class App;

struct FrameImage {
    int width = 0, height = 0;  // (px)
    std::vector<uint8_t> rgba;  // rows top to bottom
    const uint8_t* pixel(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// A colour and depth framebuffer of its own (the current GL context's), to draw a frame off the
// window into. Deleted with the object; the default framebuffer is bound again then.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    bool complete() const { return complete_; }
    uint32_t framebuffer() const { return fbo_; }

private:
    uint32_t fbo_ = 0, colour_ = 0, depth_ = 0;
    bool complete_ = false;
};

// Renders a frame of `app` at width x height (0: the Screen size). Empty image on failure
// (the reason goes to `error`).
FrameImage captureFrame(App& app, int width = 0, int height = 0, std::string* error = nullptr);
bool writePng(const std::filesystem::path& file, const FrameImage& image);
// Both of the above; what the --screenshot flag and the scenario step call. Logs failures.
bool takeScreenshot(App& app, const std::filesystem::path& file, int width = 0, int height = 0);

}  // namespace engine
