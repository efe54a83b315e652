/*
 * Starts the renderer on request and passes it the app's two scenes for each draw, which does
 * nothing until start() has succeeded.
 */
#include "engine/render/RenderSystem.h"

namespace engine {

bool RenderSystem::start(std::string* error) {
    // A failed start keeps this object, so calling again retries init() on it; once ready, init()
    // returns true at once.
    if (!renderer_) renderer_ = std::make_unique<Renderer>();
    return renderer_->init(error);
}

void RenderSystem::setTarget(int width, int height, uint32_t framebuffer) {
    width_ = width;
    height_ = height;
    framebuffer_ = framebuffer;
}

void RenderSystem::render() {
    if (width_ > 0 && height_ > 0) draw(width_, height_, framebuffer_);
}

void RenderSystem::draw(int width, int height, uint32_t framebuffer) {
    if (Renderer* r = renderer()) {
        scenes_.assign({&app_.scene(), &app_.persistentScene()});
        r->renderFrame(scenes_, width, height, framebuffer);
    }
}

}  // namespace engine
