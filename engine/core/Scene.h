#pragma once
// A scene owns its objects and the per-pass lists of behaviours, in first-enabled order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // Creates an object. While the scene is being built (before makeLive) no hooks run; on a live
    // scene the object is live at once, so components added to it get awake/onEnable immediately.
    SceneObject& createObject(std::string name, Transform* parent = nullptr);
    // While a build scope is open, new objects are not live: loaders and template copies set every
    // field first, then call makeLive on the new root so awake/onEnable see the authored values.
    void beginBuild() { ++buildDepth_; }
    void endBuild() { --buildDepth_; }
    // Runs the activation hooks of a subtree that was built without them (loaders, template copies).
    void makeLive(SceneObject& root);
    bool isLive() const { return live_; }
    void setLive() { live_ = true; }

    // Deferred to the end of the frame; the object stops being found at once.
    void destroy(SceneObject& obj);
    void destroy(Component& c);
    // Runs the deferred destroys now (the App calls this at the end of each frame).
    void flushDestroyed();
    // Tears down everything: onDisable, then onDestroy, for every object.
    void destroyAll();

    // Moves a root object (and its subtree) into another scene; used for persistent objects.
    void moveRootTo(SceneObject& root, Scene& target);

    const std::vector<SceneObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    // Look-ups over active objects only. `path` may be "a/b" or "/a/b".
    SceneObject* find(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    // Any object, active or not, in hierarchy order; scenarios and tools use this.
    SceneObject* findAnyByName(std::string_view name) const;
    template <class T> T* findObjectOfType() const {
        T* found = nullptr;
        visitActive([&](SceneObject& o) {
            if (!found) found = o.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    // Depth-first over active objects; the visitor returns false to stop.
    void visitActive(const std::function<bool(SceneObject&)>& fn) const;
    void visitAll(const std::function<bool(SceneObject&)>& fn) const;

    // --- passes (the App drives these) ---
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runLateUpdate();
    void runGUI();

    // Behaviours that ever got enabled, in first-enabled order (nulls for destroyed ones until compaction).
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class ContentBuilder;  // takes a first template instance out again while building
    friend class Transform;
    friend class App;
    void reparentRoot(SceneObject& obj, bool wasRoot, bool isRoot);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void activateBehaviour(Behaviour& b);
    void unlist(Behaviour& b);
    void destroyNow(SceneObject& obj);
    void compact();
    template <class Hook> void runPass(int pass, uint8_t unusedFlag, Hook hook);

    std::string name_;
    int buildIndex_;
    bool live_ = false;
    int buildDepth_ = 0;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Behaviour*> behaviours_;
    // Per pass (fixed update, update, late update, GUI): the places in behaviours_ of those that
    // may have that hook, in the same order. Rebuilt at the start of a pass once a behaviour is
    // listed, the list is compacted or a hook turns out to be unused; the passes then touch only
    // the few behaviours that take part instead of every UI element and level object.
    static constexpr int kPasses = 4;
    std::vector<uint32_t> passMembers_[kPasses];
    bool passStale_[kPasses] = {true, true, true, true};
    int passesRunning_ = 0;  // compaction waits for the end of a pass: it moves the places
    void markPassesStale() { std::fill(std::begin(passStale_), std::end(passStale_), true); }
    std::vector<Behaviour*> startQueue_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    bool needsCompaction_ = false;
};

}  // namespace engine
