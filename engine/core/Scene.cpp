/*
 * Owns a scene's objects and drives the behaviours on them: waking, enabling, starting, the
 * per-frame passes and teardown. A behaviour enters behaviours_ and the start queue when it is
 * first enabled, and the passes call it once it has started. Each pass walks a cached list of
 * indexes into behaviours_, so entries must not shift while a pass runs: removal leaves a null,
 * and compact closes the gaps later. destroy only marks and queues, and flushDestroyed does the
 * actual teardown and freeing.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Scheduler.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // Objects are torn down by destroyAll before a scene goes away; this only frees memory.
    roots_.clear();
    objects_.clear();
}

SceneObject& Scene::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
    SceneObject& obj = *objects_.back();
    // While something is being built (buildDepth_ above 0) new objects stay not live; makeLive
    // switches a finished subtree on.
    obj.live_ = live_ && buildDepth_ == 0;
    if (parent) {
        obj.transform_.parent_ = parent;
        obj.transform_.deferred_ = parent->inheritedDeferred();
        parent->children_.push_back(&obj.transform_);
    } else {
        roots_.push_back(&obj);
    }
    return obj;
}

// Keeps only roots_ in step with a parent change. An object that was and stays a root keeps its
// place in the order.
void Scene::reparentRoot(SceneObject& obj, bool wasRoot, bool isRoot) {
    if (wasRoot && !isRoot) roots_.erase(std::remove(roots_.begin(), roots_.end(), &obj), roots_.end());
    if (!wasRoot && isRoot) roots_.push_back(&obj);
}

// Flags the whole subtree before activation spreads, so whatever propagateActivation runs finds
// all of these objects live already. Under an inactive root the objects are flagged but nothing is
// activated.
void Scene::makeLive(SceneObject& root) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        for (Transform* c : o->transform_.children()) stack.push_back(&c->object());
    }
    if (root.activeInHierarchy()) root.propagateActivation(true);
}

// --- behaviour state -----------------------------------------------------------------------------

void Scene::activateBehaviour(Behaviour& b) {
    // The flag is set before the call, so awake runs once even if it leads back here. A disabled
    // behaviour is woken too.
    if (!b.awoken_) {
        b.awoken_ = true;
        b.awake();
    }
    // Checked after awake, which may itself have enabled or disabled the behaviour or destroyed
    // its object.
    if (b.enabled_ && !b.live_ && b.object().activeInHierarchy() && !b.object().destroyPending_) enableBehaviour(b);
}

void Scene::enableBehaviour(Behaviour& b) {
    b.live_ = true;
    // Disabling does not unlist, so a behaviour that is switched off and on again keeps its place
    // in the pass order.
    if (!b.listed_) {
        b.listed_ = true;
        behaviours_.push_back(&b);
        // The new index is in none of the cached pass lists, so they have to be rebuilt.
        markPassesStale();
    }
    b.onEnable();
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        startQueue_.push_back(&b);
    }
}

// Leaves the list entry and any queued start in place; runPass and runStarts skip the behaviour
// because live_ is false.
void Scene::disableBehaviour(Behaviour& b) {
    b.live_ = false;
    b.onDisable();
}

void Scene::unlist(Behaviour& b) {
    if (b.listed_) {
        auto it = std::find(behaviours_.begin(), behaviours_.end(), &b);
        // Cleared, not erased: erasing would shift later entries under the indexes held in
        // passMembers_, perhaps in the middle of a pass.
        if (it != behaviours_.end()) *it = nullptr;
        b.listed_ = false;
        needsCompaction_ = true;
    }
    if (b.startQueued_) {
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &b), startQueue_.end());
        b.startQueued_ = false;
    }
}

// Turns [A, null, C] into [A, C], which moves C from index 2 to 1, so the cached lists become
// stale. During a pass it does nothing, and needsCompaction_ stays set for a later call.
void Scene::compact() {
    if (!needsCompaction_ || passesRunning_ > 0) return;
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    needsCompaction_ = false;
    markPassesStale();
}

// --- passes ----------------------------------------------------------------------------------------

void Scene::runStarts() {
    // A start may enable further behaviours; they land in the fresh queue and are started by the
    // next round of this loop, within the same call.
    while (!startQueue_.empty()) {
        std::vector<Behaviour*> batch;
        batch.swap(startQueue_);
        // Cleared for the whole batch first, so a behaviour that an earlier start disables and
        // re-enables can be queued again. If it ends up in both batches, started_ prevents a
        // second start.
        for (Behaviour* b : batch) b->startQueued_ = false;
        for (Behaviour* b : batch) {
            // Destroyed behaviours were removed from the queue by unlist(); a disabled one is queued
            // again when it is next enabled.
            if (b->live_ && !b->started_ && !b->object().destroyPending_) {
                b->started_ = true;
                b->start();
            }
        }
    }
}

// Runs one hook over the behaviours that do not carry its unused flag. With behaviours_ = [A,
// null, C, D] and C flagged, members is [0, 3]. Each hook needs its own pass number, since that
// selects the cached list.
template <class Hook> void Scene::runPass(int pass, uint8_t unusedFlag, Hook hook) {
    std::vector<uint32_t>& members = passMembers_[pass];
    if (passStale_[pass]) {
        members.clear();
        for (size_t i = 0; i < behaviours_.size(); ++i)
            if (behaviours_[i] && !(behaviours_[i]->unusedHooks_ & unusedFlag))
                members.push_back(static_cast<uint32_t>(i));
        passStale_[pass] = false;
    }
    // Behaviours listed during the pass wait for the next one, as they always have; one unlisted
    // during it leaves an empty place behind.
    const size_t n = members.size();
    // Holds off compact so the indexes stay valid. It is a count because a hook could run another
    // pass inside this one.
    ++passesRunning_;
    for (size_t k = 0; k < n; ++k) {
        // Looked up by index each time, as a hook may append to behaviours_ and move its storage.
        Behaviour* b = behaviours_[members[k]];
        if (b && !(b->unusedHooks_ & unusedFlag) && b->live_ && b->started_ && !b->object().destroyPending_) {
            hook(*b);
            // The flag can appear during the call; the next run then rebuilds the list without
            // this behaviour.
            if (b->unusedHooks_ & unusedFlag) passStale_[pass] = true;
        }
    }
    --passesRunning_;
}

void Scene::runFixedUpdate() {
    // Draining the queue first lets a newly enabled behaviour get start before its first
    // fixedUpdate.
    runStarts();
    runPass(0, Behaviour::kNoFixedUpdate, [](Behaviour& b) { b.fixedUpdate(); });
}
void Scene::runUpdate() {
    runStarts();
    runPass(1, Behaviour::kNoUpdate, [](Behaviour& b) { b.update(); });
}
// Does not drain the start queue: a behaviour enabled during update is not started yet, so it is
// skipped here and in runGUI until the next runStarts.
void Scene::runLateUpdate() {
    runPass(2, Behaviour::kNoLateUpdate, [](Behaviour& b) { b.lateUpdate(); });
}
void Scene::runGUI() {
    runPass(3, Behaviour::kNoOnGUI, [](Behaviour& b) { b.onGUI(); });
}

// --- destruction ---------------------------------------------------------------------------------------

static void markDestroyed(SceneObject& o, std::vector<SceneObject*>& out) {
    // Only collects the subtree, parents before children, and changes no flag; moveRootTo uses it
    // as well.
    out.push_back(&o);
    for (Transform* c : o.transform().children()) markDestroyed(c->object(), out);
}

void Scene::destroy(SceneObject& obj) {
    if (obj.destroyPending_) return;
    std::vector<SceneObject*> subtree;
    markDestroyed(obj, subtree);
    // Flagging the whole subtree now makes passes and look-ups skip it before the flush. Only the
    // top object is queued, because destroyNow takes its descendants along.
    for (SceneObject* o : subtree) o->destroyPending_ = true;
    destroyQueue_.push_back(&obj);
}

void Scene::destroy(Component& c) {
    // A second entry would still point at the component after the first had freed it.
    if (std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), &c) == componentDestroyQueue_.end())
        componentDestroyQueue_.push_back(&c);
}

void Scene::destroyNow(SceneObject& root) {
    std::vector<SceneObject*> subtree;
    markDestroyed(root, subtree);
    Scheduler* sched = Scheduler::currentOrNull();
    // onDisable for everything still enabled, then onDestroy for everything that woke up.
    for (SceneObject* o : subtree)
        for (auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live_) disableBehaviour(*b);
    for (SceneObject* o : subtree)
        for (auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // Runs before the scheduler clean-up, so calls that onDestroy itself schedules are
                // cancelled too.
                if (b->awoken_) b->onDestroy();
                if (sched) {
                    if (b->sequenceCount_ > 0) sched->stopAllOf(*b);
                    sched->cancelCalls(*b);
                }
                unlist(*b);
            }
    if (Transform* p = root.transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root.transform_), sib.end());
        root.transform_.parent_ = nullptr;
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), &root), roots_.end());
    }
    for (SceneObject* o : subtree) {
        o->transform_.children_.clear();
        o->live_ = false;
    }
    // Free the objects (components first, through the SceneObject destructor).
    std::vector<SceneObject*> doomed(subtree.begin(), subtree.end());
    // Sorted for the binary search below, which lets one sweep of objects_ remove the whole
    // subtree.
    std::sort(doomed.begin(), doomed.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<SceneObject>& p) {
                                      return std::binary_search(doomed.begin(), doomed.end(), p.get());
                                  }),
                   objects_.end());
}

void Scene::flushDestroyed() {
    while (!componentDestroyQueue_.empty()) {
        std::vector<Component*> batch;
        // Swapped out because onDisable and onDestroy may queue more components, which the outer
        // loop then picks up.
        batch.swap(componentDestroyQueue_);
        for (Component* c : batch) {
            // Components go before queued objects, so their owner still exists here; it is fetched
            // before c is freed.
            SceneObject& o = c->object();
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                if (b->live_) disableBehaviour(*b);
                if (b->awoken_) b->onDestroy();
                if (Scheduler* s = Scheduler::currentOrNull()) {
                    if (b->sequenceCount_ > 0) s->stopAllOf(*b);
                    s->cancelCalls(*b);
                }
                unlist(*b);
            }
            auto& comps = o.components_;
            comps.erase(std::remove_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; }), comps.end());
        }
    }
    while (!destroyQueue_.empty()) {
        std::vector<SceneObject*> batch;
        batch.swap(destroyQueue_);
        // A queued object may already be gone with a queued ancestor; check it is still ours.
        for (SceneObject* o : batch) {
            // Compares addresses only, so o is not dereferenced until it is known to exist.
            bool present = std::any_of(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == o; });
            if (present) destroyNow(*o);
        }
    }
    compact();
}

void Scene::destroyAll() {
    // This only queues; the flush below runs the hooks and frees the objects before returning.
    for (SceneObject* r : std::vector<SceneObject*>(roots_)) destroy(*r);
    flushDestroyed();
}

void Scene::moveRootTo(SceneObject& root, Scene& target) {
    // Only a root can move; for a child, or the same scene, the call does nothing.
    if (root.transform_.parent_ || &target == this) return;
    std::vector<SceneObject*> subtree;
    markDestroyed(root, subtree);
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &root), roots_.end());
    target.roots_.push_back(&root);
    for (SceneObject* o : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == o; });
        // Ownership moves but the object's address does not, so pointers to it stay valid. The
        // emptied slot is erased next.
        target.objects_.push_back(std::move(*it));
        objects_.erase(it);
        o->scene_ = &target;
        for (auto& c : o->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // Saved first because unlist clears both flags. The behaviour is then appended to
                // the target's lists without any hook being called.
                const bool listed = b->listed_, queued = b->startQueued_;
                unlist(*b);
                if (listed) {
                    b->listed_ = true;
                    target.behaviours_.push_back(b);
                    target.markPassesStale();
                }
                if (queued) {
                    b->startQueued_ = true;
                    target.startQueue_.push_back(b);
                }
            }
    }
    compact();
}

// --- look-ups ------------------------------------------------------------------------------------------

// Depth-first, skipping destroyed objects and, when asked, inactive ones with their subtrees.
static bool walk(SceneObject& o, bool activeOnly, const std::function<bool(SceneObject&)>& fn) {
    // True means carry on, so a skipped subtree does not end the walk; false from fn stops all of
    // it.
    if (o.destroyed() || (activeOnly && !o.activeSelf())) return true;
    if (!fn(o)) return false;
    for (Transform* c : o.transform().children())
        if (!walk(c->object(), activeOnly, fn)) return false;
    return true;
}

void Scene::visitAll(const std::function<bool(SceneObject&)>& fn) const {
    for (SceneObject* r : roots_)
        if (!walk(*r, false, fn)) return;
}

void Scene::visitActive(const std::function<bool(SceneObject&)>& fn) const {
    for (SceneObject* r : roots_)
        if (!walk(*r, true, fn)) return;
}

// "/A/B" starts at roots named A, while "A/B" may start at any active object named A. Both "" and
// "/" give null.
SceneObject* Scene::find(std::string_view path) const {
    const bool fromRoot = !path.empty() && path.front() == '/';
    if (fromRoot) path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);

    auto descend = [&](SceneObject& start) -> SceneObject* {
        SceneObject* cur = &start;
        std::string_view r = rest;
        while (!r.empty()) {
            const size_t s = r.find('/');
            const std::string_view part = r.substr(0, s);
            SceneObject* next = nullptr;
            // Takes the first active match and does not go back: with two children named B,
            // "A/B/C" looks for C only under the first.
            for (Transform* c : cur->transform().children())
                if (c->object().name == part && c->object().activeSelf() && !c->object().destroyPending_) {
                    next = &c->object();
                    break;
                }
            if (!next) return nullptr;
            cur = next;
            r = s == std::string_view::npos ? std::string_view{} : r.substr(s + 1);
        }
        return cur;
    };

    SceneObject* found = nullptr;
    if (fromRoot) {
        for (SceneObject* r : roots_)
            if (r->name == first && r->activeSelf() && !r->destroyPending_)
                if ((found = descend(*r))) return found;
        return nullptr;
    }
    visitActive([&](SceneObject& o) {
        // If the rest of the path is missing below this object, found stays null and the walk
        // tries the next object of that name.
        if (o.name == first) found = descend(o);
        return found == nullptr;
    });
    return found;
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    visitActive([&](SceneObject& o) {
        if (o.tag == tag) found = &o;
        return found == nullptr;
    });
    return found;
}

// Appends in depth-first order and does not clear out first.
void Scene::findAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    visitActive([&](SceneObject& o) {
        if (o.tag == tag) out.push_back(&o);
        return true;
    });
}

// Unlike find, it also sees inactive objects and compares the whole text with a name, so "A/B" is
// not split into a path.
SceneObject* Scene::findAnyByName(std::string_view name) const {
    SceneObject* found = nullptr;
    visitAll([&](SceneObject& o) {
        if (o.name == name) found = &o;
        return found == nullptr;
    });
    return found;
}

}  // namespace engine
