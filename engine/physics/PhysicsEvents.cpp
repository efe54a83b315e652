// Trigger and collision events: found from Bullet's contact manifolds after the step, compared with
// the previous step's pairs, and delivered once the whole step is done.
#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

// Touching, with a little slack: resting contacts hover around zero separation.
constexpr btScalar kTouchDistance = 0.005f;

bool keyLess(const ContactEvent& x, const ContactEvent& y) { return x.key < y.key; }

// Receivers of one side: the collider's object, and its body's object when that is another one.
// A receiver that was destroyed or deactivated by an earlier callback gets nothing further.
template <class Fn> void deliver(Collider& side, Fn&& fn) {
    SceneObject* objects[2] = {&side.object(), nullptr};
    if (RigidBody* rb = side.attachedRigidbody(); rb && &rb->object() != objects[0]) objects[1] = &rb->object();
    Ref<SceneObject> refs[2] = {objects[0], objects[1]};
    for (const Ref<SceneObject>& ref : refs) {
        // The object and its component list are looked up again on each pass, since a callback may
        // add or remove components or destroy the object. That is why this is an index loop with
        // no iterator held across the call.
        for (size_t i = 0;; ++i) {
            SceneObject* o = ref.get();
            if (!o || o->destroyed() || !o->activeInHierarchy()) break;
            const auto& comps = o->components();
            if (i >= comps.size()) break;
            if (auto* b = dynamic_cast<Behaviour*>(comps[i].get())) fn(*b);
        }
    }
}

bool usable(const Ref<Collider>& ref) {
    Collider* c = ref.get();
    return c && !c->object().destroyed() && c->object().activeInHierarchy();
}

// The event is stored from the view of the key's first collider, a. For a box a falling at 3 m/s
// onto static ground b, the stored velocity is (0, 3, 0) and the normal on b is (0, 1, 0). The box
// receives both as they are; the ground receives both negated, along with the contact points on
// the box.
void fillCollision(Collision& out, const ContactEvent& e, Collider& self, Collider& other, bool selfIsA) {
    RigidBody* otherBody = other.attachedRigidbody();
    out.collider = &other;
    out.rigidbody = otherBody;
    out.gameObject = otherBody ? &otherBody->object() : &other.object();
    out.relativeVelocity = selfIsA ? e.relativeVelocity : -e.relativeVelocity;
    out.contactCount = e.contactCount;
    for (int i = 0; i < e.contactCount; ++i) {
        ContactPoint& p = out.contacts[i];
        p.point = selfIsA ? e.pointOnB[i] : e.pointOnA[i];
        p.normal = selfIsA ? e.normalOnB[i] : -e.normalOnB[i];
        p.separation = e.distance[i];
        p.thisCollider = &self;
        p.otherCollider = &other;
    }
}

}  // namespace

// Runs after the step: gathers the touching pairs from the manifolds, sorts them and removes
// duplicates, queues events for the differences from the previous step, then keeps the new lists
// for the next comparison. Nothing is called back from here; dispatch does that later.
void PhysicsWorld::Impl::collectEvents() {
    triggerPairs.clear();
    collisionPairs.clear();
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
        const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        const int points = man->getNumContacts();
        // Bullet keeps a manifold while two bounding boxes overlap, so one without points is no
        // contact.
        if (points == 0) continue;
        const btCollisionObject* oa = man->getBody0();
        const btCollisionObject* ob = man->getBody1();
        const auto* ha = static_cast<const PhysicsHandle*>(oa->getUserPointer());
        const auto* hb = static_cast<const PhysicsHandle*>(ob->getUserPointer());
        if (!ha || !hb) continue;
        const bool trigger = ha->kind == PhysicsHandle::Kind::Trigger || hb->kind == PhysicsHandle::Kind::Trigger;
        ContactEvent e{};
        e.kind = ContactEvent::Kind::CollisionEnter;
        bool touching = false;
        bool swapped = false;  // the pair key has b's collider first
        for (int i = 0; i < points; ++i) {
            const btManifoldPoint& pt = man->getContactPoint(i);
            // A point 4 mm apart still counts as touching, one 6 mm apart does not.
            if (pt.getDistance() > kTouchDistance) continue;
            Collider* ca = colliderOf(oa, pt.m_index0);
            Collider* cb = colliderOf(ob, pt.m_index1);
            if (!ca || !cb) continue;
            if (trigger) {
                const bool aIsTrigger = ha->kind == PhysicsHandle::Kind::Trigger;
                // The trigger's id goes first in the key. Several points of one manifold may push
                // the same key; the duplicates are removed after the sort.
                triggerPairs.push_back(aIsTrigger ? PairKey{ca->id(), cb->id()} : PairKey{cb->id(), ca->id()});
                continue;
            }
            if (!touching) {
                // The first touching point fixes the key, the order and the velocity for the whole
                // manifold. With id 9 on Bullet's side a and id 4 on side b, the key becomes {4,
                // 9} and swapped is true.
                touching = true;
                // One key per collider pair, smaller id first, so it does not depend on Bullet's order.
                swapped = PairKey{cb->id(), ca->id()} < PairKey{ca->id(), cb->id()};
                e.key = swapped ? PairKey{cb->id(), ca->id()} : PairKey{ca->id(), cb->id()};
                const RigidBody* ra = ha->body.get();
                const RigidBody* rb = hb->body.get();
                // The step has already changed the bodies' velocities by now, so the impact speed
                // comes from the values saved before it. A side without a body counts as standing
                // still.
                const Vec3 va = ra && ra->state() ? ra->state()->preStepVelocity : Vec3(0.0f);
                const Vec3 vb = rb && rb->state() ? rb->state()->preStepVelocity : Vec3(0.0f);
                e.relativeVelocity = swapped ? va - vb : vb - va;
            }
            const int k = e.contactCount;
            // Points beyond the array's size are dropped; the pair still counts as touching.
            if (k >= Collision::kMaxContacts) continue;
            const Vec3 pa = toVec(pt.getPositionWorldOnA()), pb = toVec(pt.getPositionWorldOnB());
            const Vec3 nb = toVec(pt.m_normalWorldOnB);
            // A swapped key exchanges the two surfaces, so the normal must flip as well to keep
            // pointing from the key's second collider towards its first.
            e.pointOnA[k] = swapped ? pb : pa;
            e.pointOnB[k] = swapped ? pa : pb;
            e.normalOnB[k] = swapped ? -nb : nb;
            e.distance[k] = float(pt.getDistance());
            e.contactCount = k + 1;
        }
        if (touching) collisionPairs.push_back(e);
    }
    // The sort brings equal keys together for unique, and the binary searches below need the order
    // too.
    std::sort(triggerPairs.begin(), triggerPairs.end());
    triggerPairs.erase(std::unique(triggerPairs.begin(), triggerPairs.end()), triggerPairs.end());
    std::sort(collisionPairs.begin(), collisionPairs.end(), keyLess);  // stable_sort would allocate
    collisionPairs.erase(std::unique(collisionPairs.begin(), collisionPairs.end(),
                                     [](const ContactEvent& x, const ContactEvent& y) { return x.key == y.key; }),
                         collisionPairs.end());

    // New pairs enter; vanished trigger pairs exit. Both lists are sorted, so this is a merge.
    events.clear();
    {
        size_t i = 0, j = 0;
        while (i < collisionPairs.size()) {
            while (j < collisionPairsPrev.size() && collisionPairsPrev[j].key < collisionPairs[i].key) ++j;
            // Since both lists ascend, j never has to move back. With {1, 2} and {3, 4} before and
            // {3, 4} and {5, 6} now, only {5, 6} enters; a pair that goes on touching produces no
            // event.
            if (j >= collisionPairsPrev.size() || !(collisionPairsPrev[j].key == collisionPairs[i].key))
                events.push_back(collisionPairs[i]);
            ++i;
        }
    }
    auto triggerEvent = [&](ContactEvent::Kind kind, const PairKey& k) {
        ContactEvent e{};
        e.kind = kind;
        e.key = k;
        events.push_back(e);
    };
    for (const PairKey& k : triggerPairs)
        if (!std::binary_search(triggerPairsPrev.begin(), triggerPairsPrev.end(), k))
            triggerEvent(ContactEvent::Kind::TriggerEnter, k);
    for (const PairKey& k : triggerPairsPrev)
        if (!std::binary_search(triggerPairs.begin(), triggerPairs.end(), k))
            triggerEvent(ContactEvent::Kind::TriggerExit, k);
    // Swapping makes this step's pairs the next step's reference without copying, and it must
    // follow the comparisons above. The old lists are cleared at the start of the next collection.
    std::swap(triggerPairs, triggerPairsPrev);
    std::swap(collisionPairs, collisionPairsPrev);
}

// Forgets a collider's pairs from the last step, so their disappearance queues no exit and a later
// touch counts as a new enter. Removing entries this way keeps the rest in order, as the merge and
// the searches require.
void PhysicsWorld::Impl::purgePairs(ObjectId collider) {
    auto hasIt = [&](const PairKey& k) { return k.a == collider || k.b == collider; };
    triggerPairsPrev.erase(std::remove_if(triggerPairsPrev.begin(), triggerPairsPrev.end(), hasIt),
                           triggerPairsPrev.end());
    collisionPairsPrev.erase(std::remove_if(collisionPairsPrev.begin(), collisionPairsPrev.end(),
                                            [&](const ContactEvent& e) { return hasIt(e.key); }),
                             collisionPairsPrev.end());
}

void PhysicsWorld::dispatchEvents() { impl_->dispatch(); }

void PhysicsWorld::Impl::dispatch() {
    // Callbacks may add or remove colliders (which purges pairs) but never touch this list.
    for (size_t i = 0; i < events.size(); ++i) {
        const ContactEvent e = events[i];
        // Events carry ids, not pointers, because a collider may be gone by the time its event is
        // delivered. One that no longer resolves, or whose object is destroyed or inactive, drops
        // the event for both sides, exits included.
        Collider* a = dynamic_cast<Collider*>(Object::resolve(e.key.a));
        Collider* b = dynamic_cast<Collider*>(Object::resolve(e.key.b));
        const Ref<Collider> ra = a, rb = b;
        if (!usable(ra) || !usable(rb)) continue;
        switch (e.kind) {
            case ContactEvent::Kind::TriggerEnter:
                deliver(*a, [&](Behaviour& r) {
                    // The other collider is checked again for each receiver, as the callback just
                    // before may have destroyed or deactivated it.
                    if (usable(rb)) r.onTriggerEnter(*b);
                });
                deliver(*b, [&](Behaviour& r) {
                    if (usable(ra)) r.onTriggerEnter(*a);
                });
                break;
            case ContactEvent::Kind::TriggerExit:
                deliver(*a, [&](Behaviour& r) {
                    if (usable(rb)) r.onTriggerExit(*b);
                });
                deliver(*b, [&](Behaviour& r) {
                    if (usable(ra)) r.onTriggerExit(*a);
                });
                break;
            case ContactEvent::Kind::CollisionEnter: {
                // Both views are filled before the first callback, so what side a's receivers do
                // to the bodies cannot alter the contact data side b gets.
                Collision forA, forB;
                fillCollision(forA, e, *a, *b, true);
                fillCollision(forB, e, *b, *a, false);
                deliver(*a, [&](Behaviour& r) {
                    if (usable(rb)) r.onCollisionEnter(forA);
                });
                deliver(*b, [&](Behaviour& r) {
                    if (usable(ra)) r.onCollisionEnter(forB);
                });
                break;
            }
        }
    }
    events.clear();
}

}  // namespace engine
