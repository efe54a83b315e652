#pragma once
// Rendering as a part of the frame: in pass 7 it draws the active and the persistent scene into
// the window's framebuffer, when a GL context is present. Headless apps without one simply skip it.
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/render/Renderer.h"

namespace engine {

class RenderSystem : public System {
public:
    explicit RenderSystem(App& app) : app_(app) {}

    // Call with the context current; false when the renderer could not start.
    bool start(std::string* error = nullptr);
    // Drops the renderer; call before its GL context goes away.
    void stop() { renderer_.reset(); }
    Renderer* renderer() { return renderer_ && renderer_->ready() ? renderer_.get() : nullptr; }

    // Where pass 7 draws; size in pixels. Width 0 turns drawing off (minimised window).
    void setTarget(int width, int height, uint32_t framebuffer = 0);

    void render() override;
    // Draws the current state of the scenes now, into whatever framebuffer is bound by `framebuffer`.
    void draw(int width, int height, uint32_t framebuffer);

private:
    App& app_;
    std::vector<const Scene*> scenes_;  // kept: the frame's list of scenes allocates nothing
    std::unique_ptr<Renderer> renderer_;
    int width_ = 0, height_ = 0;
    uint32_t framebuffer_ = 0;
};

}  // namespace engine
