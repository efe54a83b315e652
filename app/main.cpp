// Placeholder entry point until the command line lands.
#include "engine/core/App.h"

int main() {
    engine::App app;
    app.runFrames(1, 1.0 / 60.0);
    return 0;
}
