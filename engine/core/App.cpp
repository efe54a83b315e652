/*
 * Drives the frame: it sets the clocks, takes the systems and both scenes through a fixed order of
 * passes, then flushes destroyed objects and swaps scenes. Load requests store only an index or a
 * pending operation, and applySceneChange() acts on them at the end of the frame, so running code
 * keeps its scene until then. The swap tears down the old scene, runs the registered builder and
 * makes the result live. The static Time values are shared state that callbacks read during the
 * passes.
 */
#include "engine/core/App.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
App* gApp = nullptr;
}

App::App() {
    // Time is static, so values from an earlier App would otherwise carry over.
    Time::reset();
    scene_ = std::make_unique<Scene>("Untitled", -1);
    scene_->setLive();
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->setLive();
    gApp = this;
}

// Objects go while the systems still exist, since teardownScene() notifies them. gApp is cleared
// last, so teardown code can still reach the App.
App::~App() {
    teardownScene();
    persistent_->destroyAll();
    scheduler_.destroyAll();
    systems_.clear();
    // Leaves the pointer alone if a newer App has taken it over.
    if (gApp == this) gApp = nullptr;
}

// Needs a live App; code that may run without one uses currentOrNull().
App& App::current() { return *gApp; }
App* App::currentOrNull() { return gApp; }

void App::runFrames(int count, double realSeconds) {
    // quit() is looked at between frames, so the frame that asks for it still runs to its end.
    for (int i = 0; i < count && !quit_; ++i) frame(realSeconds);
}

void App::frame(double realSeconds) {
    Time::unscaledDeltaTime = static_cast<float>(realSeconds);
    Time::realtimeSinceStartup += realSeconds;
    Time::unscaledTime += realSeconds;
    // The cap applies after scaling and only to game time: with a maximum of 0.1, a 0.5 s frame at
    // scale 1 adds 0.1 to time and 0.5 to unscaledTime.
    const float scaled = std::min(static_cast<float>(realSeconds) * Time::timeScale, Time::maximumDeltaTime);
    Time::deltaTime = scaled;
    Time::time += scaled;
    ++Time::frameCount;

    for (auto& s : systems_) s->sampleInput();
    for (auto& s : systems_) s->dispatchUi();

    accumulator_ += scaled;
    fixedSteps();

    // Persistent objects run before those of the active scene, here and in the other passes.
    persistent_->runUpdate();
    scene_->runUpdate();

    scheduler_.runTimed();
    for (auto& s : systems_) s->afterUpdate();

    persistent_->runLateUpdate();
    scene_->runLateUpdate();
    for (auto& s : systems_) s->afterLateUpdate();

    for (auto& s : systems_) s->render();
    persistent_->runGUI();
    scene_->runGUI();

    for (auto& s : systems_) s->endOfFrame();
    // Comes after endOfFrame(), so systems can still read objects destroyed during this frame.
    persistent_->flushDestroyed();
    scene_->flushDestroyed();
    applySceneChange();
}

// Spends the accumulated game time in whole steps and carries the rest over. With a 0.02 step, a
// 0.05 frame runs two steps and leaves 0.01; the next such frame has 0.06 and runs three. The 1e-7
// margin keeps rounding from delaying a step, and a step length of zero ends the loop, which would
// otherwise not finish.
void App::fixedSteps() {
    if (Time::timeScale <= 0.0f) return;
    const float frameDelta = Time::deltaTime;
    // The step length is read on every step: game code may change it between steps.
    while (accumulator_ + 1e-7 >= Time::fixedDeltaTime && Time::fixedDeltaTime > 0.0f) {
        // Copied so that the clocks and fixedStep() agree even if a callback changes the length
        // during this step.
        const float step = Time::fixedDeltaTime;
        accumulator_ -= step;
        Time::inFixedStep = true;
        Time::deltaTime = step;
        Time::fixedTime += step;
        for (auto& s : systems_) s->beforeFixedStep();
        persistent_->runFixedUpdate();
        scene_->runFixedUpdate();
        scheduler_.runFixed();
        for (auto& s : systems_) s->fixedStep(step);
        Time::inFixedStep = false;
    }
    // The margin can let a step take slightly more than was there.
    if (accumulator_ < 0) accumulator_ = 0;
    // Callbacks in the loop read the step length from deltaTime; update() needs the frame's own
    // value again.
    Time::deltaTime = frameDelta;
}

// --- scenes ----------------------------------------------------------------------------------------------

void App::registerScene(std::string name, SceneBuilder builder) {
    const int existing = sceneIndex(name);
    // Registering a name again replaces the builder but keeps its build index.
    if (existing >= 0) {
        sceneBuilders_[static_cast<size_t>(existing)] = std::move(builder);
        return;
    }
    sceneNames_.push_back(std::move(name));
    sceneBuilders_.push_back(std::move(builder));
}

int App::sceneIndex(std::string_view name) const {
    auto it = std::find(sceneNames_.begin(), sceneNames_.end(), name);
    return it == sceneNames_.end() ? -1 : static_cast<int>(it - sceneNames_.begin());
}

const std::string& App::sceneName(int index) const {
    // Static, so the returned reference stays valid for an unknown index.
    static const std::string none;
    return index >= 0 && index < sceneCount() ? sceneNames_[static_cast<size_t>(index)] : none;
}

bool App::loadScene(std::string_view name) {
    const int i = sceneIndex(name);
    if (i < 0) {
        log::error("Scene '{}' couldn't be loaded because it has not been added to the build settings", name);
        return false;
    }
    // Overwrites an earlier request, so the last one made in a frame wins.
    pendingScene_ = i;
    return true;
}

bool App::loadScene(int index) {
    if (index < 0 || index >= sceneCount()) {
        log::error("Scene with build index {} couldn't be loaded", index);
        return false;
    }
    pendingScene_ = index;
    return true;
}

std::shared_ptr<AsyncOperation> App::loadSceneAsync(std::string_view name) {
    const int i = sceneIndex(name);
    if (i < 0) {
        log::error("Scene '{}' couldn't be loaded because it has not been added to the build settings", name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    asyncLoads_.push_back({i, op, 0});
    return op;
}

bool App::loadSceneNow(std::string_view name) {
    const int i = sceneIndex(name);
    if (i < 0) {
        log::error("Scene '{}' couldn't be loaded because it has not been added to the build settings", name);
        return false;
    }
    pendingScene_ = i;
    applySceneChange();
    // A failed build still leaves the emptied scene in place under this name, so the flag is
    // needed as well.
    return scene_->name() == name && !sceneBuildFailed_;
}

void App::teardownScene() {
    if (!scene_) return;
    for (auto& s : systems_) s->sceneUnloading(*scene_);
    scene_->destroyAll();
}

void App::applySceneChange() {
    // Asynchronous loads advance one step per frame up to 0.9; they complete once activation is allowed.
    for (auto& load : asyncLoads_) {
        if (load.op->isDone) continue;
        ++load.framesLoading;
        load.op->progress = std::min(0.9f, 0.3f * static_cast<float>(load.framesLoading));
        // Only one scene can be pending. A load that is ready while another request waits holds at
        // 0.9 and tries again next time.
        if (load.op->progress >= 0.9f && load.op->allowSceneActivation && pendingScene_ < 0) {
            pendingScene_ = load.index;
            load.op->progress = 1.0f;
            load.op->isDone = true;
        }
    }
    asyncLoads_.erase(
        std::remove_if(asyncLoads_.begin(), asyncLoads_.end(), [](const AsyncLoad& l) { return l.op->isDone; }),
        asyncLoads_.end());

    if (pendingScene_ < 0) return;
    const int index = pendingScene_;
    // Cleared before any hook or builder runs, so a load requested by one of them is kept for the
    // next change.
    pendingScene_ = -1;
    teardownScene();
    scene_ = std::make_unique<Scene>(sceneNames_[static_cast<size_t>(index)], index);
    scene_->setLive();
    for (auto& s : systems_) s->sceneCreated(*scene_);
    bool ok;
    scene_->beginBuild();
    ok = sceneBuilders_[static_cast<size_t>(index)](*scene_);
    scene_->endBuild();
    sceneBuildFailed_ = !ok;
    if (!ok) {
        log::error("Scene '{}' could not be built", scene_->name());
        // Removes what the builder had made; sceneLoaded() is not sent for such a scene.
        scene_->destroyAll();
        return;
    }
    // Walks a copy of the roots, because hooks run by makeLive() may add or remove roots.
    for (SceneObject* root : std::vector<SceneObject*>(scene_->roots())) scene_->makeLive(*root);
    for (auto& s : systems_) s->sceneLoaded(*scene_);
}

void App::markPersistent(SceneObject& obj) {
    if (obj.transform().parent()) {
        log::warning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    if (obj.scene() == persistent_.get()) return;
    obj.scene()->moveRootTo(obj, *persistent_);
}

SceneObject* App::find(std::string_view path) const {
    // The active scene wins when both hold a match.
    if (SceneObject* o = scene_->find(path)) return o;
    return persistent_->find(path);
}

SceneObject* App::findWithTag(std::string_view tag) const {
    if (SceneObject* o = scene_->findWithTag(tag)) return o;
    return persistent_->findWithTag(tag);
}

SceneObject& App::instantiate(const std::function<SceneObject&(Scene&)>& build) {
    scene_->beginBuild();
    SceneObject& root = build(*scene_);
    scene_->endBuild();
    scene_->makeLive(root);
    return root;
}

}  // namespace engine
