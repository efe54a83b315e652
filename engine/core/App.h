#pragma once
// The frame loop, headless. One App at a time; it owns the active scene, the persistent scene
// (objects that survive loads), the scheduler and the systems that plug into the frame:
//
//   1 input  2 UI events  3 fixed steps (fixedUpdate, fixed waits, system steps + callbacks)
//   4 update  5 timed calls and sequences, per-frame tweens  6 lateUpdate, after-update tweens
//   7 render, onGUI  8 deferred destroys, scene change
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

// A part of the runtime that joins the frame (physics, UI, input, audio, tweens, renderer).
class System {
public:
    virtual ~System() = default;
    virtual void sampleInput() {}            // pass 1
    virtual void dispatchUi() {}             // pass 2
    virtual void beforeFixedStep() {}        // pass 3, before each step's fixedUpdate
    virtual void fixedStep(float /*dt*/) {}  // pass 3, after fixedUpdate and fixed waits
    virtual void afterUpdate() {}            // pass 5, after timed calls and sequences
    virtual void afterLateUpdate() {}        // pass 6
    virtual void render() {}                 // pass 7, before onGUI
    virtual void endOfFrame() {}             // pass 8, before deferred destroys
    virtual void sceneCreated(Scene&) {}     // a new, still empty scene; its objects follow
    virtual void sceneLoaded(Scene&) {}      // the new scene is built and live
    virtual void sceneUnloading(Scene&) {}   // before its objects are torn down
};

using SceneBuilder = std::function<bool(Scene&)>;  // false: the scene could not be built

// A pending asynchronous load (see App::loadSceneAsync).
struct AsyncOperation {
    float progress = 0;                // 0 .. 0.9 while loading; 1 when done
    bool allowSceneActivation = true;  // while false the load holds at 0.9
    bool isDone = false;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    static App& current();
    static App* currentOrNull();

    Scene& scene() { return *scene_; }
    Scene& persistentScene() { return *persistent_; }
    Scheduler& scheduler() { return scheduler_; }

    template <class T, class... A> T& addSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T> T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Runs one frame that took `realSeconds` of real time.
    void frame(double realSeconds);
    void runFrames(int count, double realSeconds);
    bool quitRequested() const { return quit_; }
    void quit() { quit_ = true; }

    // --- scenes: registered by name and build index ---
    void registerScene(std::string name, SceneBuilder builder);
    int sceneIndex(std::string_view name) const;  // -1 when unknown
    const std::string& sceneName(int index) const;
    int sceneCount() const { return static_cast<int>(sceneNames_.size()); }
    // Takes effect at the end of the current frame. False when the name is unknown.
    bool loadScene(std::string_view name);
    bool loadScene(int index);
    // Builds now, outside a frame (start-up, tests). False when unknown or the build failed.
    bool loadSceneNow(std::string_view name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
    void markPersistent(SceneObject& root);  // survives scene loads

    // Look-ups across the active and the persistent scene (active objects only).
    SceneObject* find(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType() const {
        if (T* t = scene_->findObjectOfType<T>()) return t;
        return persistent_->findObjectOfType<T>();
    }

    // Copies a template builder's hierarchy into the active scene: the builder creates the objects
    // (no hooks run), then the copy goes live, so awake/onEnable have run when this returns.
    SceneObject& instantiate(const std::function<SceneObject&(Scene&)>& build);
    void destroy(SceneObject& obj) { obj.scene()->destroy(obj); }

private:
    void fixedSteps();
    void applySceneChange();
    void teardownScene();

    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<System>> systems_;
    double accumulator_ = 0;
    bool quit_ = false;

    std::vector<std::string> sceneNames_;
    std::vector<SceneBuilder> sceneBuilders_;
    int pendingScene_ = -1;
    bool sceneBuildFailed_ = false;  // the last scene change could not build its scene
    struct AsyncLoad {
        int index;
        std::shared_ptr<AsyncOperation> op;
        int framesLoading = 0;
    };
    std::vector<AsyncLoad> asyncLoads_;
};

}  // namespace engine
