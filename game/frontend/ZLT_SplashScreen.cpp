/*
 * Polls the scene load from a coroutine that start() launches last, once per frame. Each pass
 * copies the progress into whichever widgets are set and lets the new scene in only when both the
 * load and the minimum show time are done.
 */
#include "game/frontend/ZLT_SplashScreen.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/frontend/FrontendScene.h"

namespace game {

std::string ZLT_SplashScreen::ProgressText(float progress) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(progress * 100.0f));
    return std::string("Loading progress: ") + number + "%";
}

void ZLT_SplashScreen::start() {
    engine::Device::setSleepTimeout(engine::Device::kNeverSleep);
    engine::Device::setTargetFrameRate(kTargetFrameRate);
    frontend::BeginScene();
    startCoroutine(LoadingSequence());
}

engine::Sequence ZLT_SplashScreen::LoadingSequence() {
    async = engine::App::current().loadSceneAsync(ToString(NextScene));
    if (!async) co_return;  // not registered: logged by the App
    // Held back before the first wait, otherwise a fast load could switch scenes before
    // MinimumShowSeconds has passed.
    async->allowSceneActivation = false;
    const double shownAt = engine::Time::realtimeSinceStartup;
    while (!async->isDone) {
        const float progress = async->progress;
        if (engine::Text* text = loadingText.get()) text->text = ProgressText(progress);
        // The load stops at 0.9 while activation is held, so the bar is scaled by that: progress
        // 0.45 fills half of it and 0.9 all of it, while the text beside it still reads 45% and
        // 90%.
        if (engine::Slider* bar = loading_Bar.get())
            bar->setValue(std::clamp(progress / kActivationProgress, 0.0f, 1.0f));
        engine::log::info("Pro :{}", progress);
        const bool shownLongEnough = engine::Time::realtimeSinceStartup - shownAt >= MinimumShowSeconds;
        if (progress >= kActivationProgress && shownLongEnough) async->allowSceneActivation = true;
        co_await engine::NextFrame{};
    }
}

}  // namespace game
