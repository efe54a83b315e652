/*
 * Draws one frame of the app into an offscreen framebuffer, reads its pixels back and writes them
 * as PNG. takeScreenshot() chains captureFrame() and writePng(), and takes an empty pixel vector
 * as the sign of a failed capture. When there is no renderer yet, captureFrame() first makes a
 * hidden context current and starts the render system on it, since the target and the draw both
 * need GL.
 */
#include "engine/render/Screenshot.h"

#include <epoxy/gl.h>

#include <memory>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// The hidden context for headless captures; lives until the program ends.
std::unique_ptr<GlContext>& headlessContext() {
    static std::unique_ptr<GlContext> c;
    return c;
}

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height) {
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // An incomplete framebuffer is only recorded here, so callers check complete() before they
    // draw into it.
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    fbo_ = fbo;
    colour_ = colour;
    depth_ = depth;
}

OffscreenTarget::~OffscreenTarget() {
    const GLuint colour = colour_, depth = depth_, fbo = fbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
}

FrameImage captureFrame(App& app, int width, int height, std::string* error) {
    // Each side falls back on its own: 1280 x 0 keeps the 1280 and takes only the height from
    // Screen.
    if (width <= 0) width = Screen::width;
    if (height <= 0) height = Screen::height;
    RenderSystem* system = app.system<RenderSystem>();
    if (!system || !system->renderer()) {
        // No window: draw through a hidden offscreen context.
        if (!headlessContext()) {
            GlContextOptions o;
            o.visible = false;
            o.resizable = false;
            o.vsync = false;
            o.width = width;
            o.height = height;
            headlessContext() = GlContext::create(o, error);
            // The holder stays null after a failure, so the next capture tries to create the
            // context again.
            if (!headlessContext()) return {};
        }
        headlessContext()->makeCurrent();
        if (!system) system = &app.addSystem<RenderSystem>(app);
        // Also reached by a system that was already there but has no renderer.
        if (!system->start(error)) return {};
    }
    // Built only once a context is current, as its constructor makes GL calls; it goes on return,
    // after the pixels were read out.
    const OffscreenTarget target(width, height);
    FrameImage image;
    if (target.complete()) {
        system->draw(width, height, target.framebuffer());
        image.width = width;
        image.height = height;
        image.rgba = system->renderer()->readPixels(width, height, target.framebuffer());
    } else if (error) {
        *error = "offscreen framebuffer incomplete";
    }
    return image;
}

bool writePng(const std::filesystem::path& file, const FrameImage& image) {
    if (image.width <= 0 || image.rgba.empty()) return false;
    // The last argument is the bytes from one row to the next: 640 pixels of 4 channels, unpadded,
    // give 2560.
    return stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

bool takeScreenshot(App& app, const std::filesystem::path& file, int width, int height) {
    std::string error;
    FrameImage image = captureFrame(app, width, height, &error);
    if (image.rgba.empty()) {
        log::error("Screenshot {} failed: {}", file.string(), error);
        return false;
    }
    if (!writePng(file, image)) {
        log::error("Screenshot {} could not be written", file.string());
        return false;
    }
    return true;
}

}  // namespace engine
