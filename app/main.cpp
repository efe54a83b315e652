// Placeholder entry point until the command line lands: opens the window on the sandbox scene.
//   motostunt [--screenshot FILE.png] [--frames N]
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Reflect.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SandboxScene.h"
#include "engine/render/Window.h"

int main(int argc, char** argv) {
    engine::WindowOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) options.screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--frames") == 0) options.frames = std::atoi(argv[++i]);
    }
    if (!options.screenshot.empty() && options.frames <= 0) options.frames = 1;
    engine::registerCoreComponents();
    engine::registerRenderComponents();
    engine::App app;
    app.registerScene("Sandbox", [](engine::Scene& s) {
        engine::buildRenderSandbox(s);
        return true;
    });
    if (!app.loadSceneNow("Sandbox")) return 1;
    return engine::runWindowed(app, options);
}
