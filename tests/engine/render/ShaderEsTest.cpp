// The shaders must stay inside the subset GLSL ES 3.00 accepts, for a later phone build: the
// renderer starts on an ES 3.0 context (Mesa offers one offscreen) and draws the sandbox.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/render/GlContext.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/SandboxScene.h"

using namespace engine;

TEST(ShaderEs, EveryShaderCompilesAndDrawsOnEs30) {
    GlContextOptions o;
    o.visible = false;
    o.es = true;
    o.width = 64;
    o.height = 64;
    std::string error;
    auto context = GlContext::create(o, &error);
    if (!context) GTEST_SKIP() << "no ES 3.0 context here: " << error;
    App app;
    app.registerScene("S", [](Scene& s) {
        buildRenderSandbox(s);
        return true;
    });
    ASSERT_TRUE(app.loadSceneNow("S"));
    auto& system = app.addSystem<RenderSystem>(app);
    ASSERT_TRUE(system.start(&error)) << error;
    system.draw(64, 64, 0);
    EXPECT_GT(system.renderer()->stats().drawCalls, 3);
    const auto pixels = system.renderer()->readPixels(64, 64);
    EXPECT_GT(pixels[2], 100);  // top-left: sky
    system.stop();
}
