// Ray queries: Bullet's broadphase walk with boxes solved in closed form.
//
// The wheels and the bike cast four short rays per physics step, nearly all against boxes (the
// ground, ramps, barriers). Bullet tests a ray against a convex shape with an iterative GJK cast,
// which dominated the bike's step; a slab test gives the exact hit at a fraction of the cost. Rays
// that start inside a box, and every other shape, still go through Bullet's own test.
#include <cmath>
#include <utility>

#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {

enum class BoxRay { Miss, Hit, Inside };

// Ray from `from` to `to` (box-local) against the box of half extents `e`: the entry fraction and
// the outward normal of the entry face.
BoxRay rayBox(const btVector3& from, const btVector3& to, const btVector3& e, btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from;
    btScalar enter = -1, leave = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (from[i] < -e[i] || from[i] > e[i]) return BoxRay::Miss;
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t0 = (-e[i] - from[i]) * inv, t1 = (e[i] - from[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        const btScalar s = d[i] < 0 ? 1 : -1;  // the face entered: −e when moving towards +
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        if (t1 < leave) leave = t1;
        if (enter > leave) return BoxRay::Miss;
    }
    if (axis < 0 || enter < 0) return leave >= 0 ? BoxRay::Inside : BoxRay::Miss;
    if (enter > 1) return BoxRay::Miss;
    fraction = enter;
    normal.setZero();
    normal[axis] = sign;
    return BoxRay::Hit;
}

struct FastRayCallback : btBroadphaseRayCallback {
    FastRayCallback(btCollisionWorld& world, const btVector3& from, const btVector3& to, FilteredRayCallback& result)
        : world(world), from(from), to(to), result(result) {
        fromTrans.setIdentity();
        fromTrans.setOrigin(from);
        toTrans.setIdentity();
        toTrans.setOrigin(to);
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& t = object->getWorldTransform();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (!box(object, static_cast<const btBoxShape*>(shape), t, -1)) fallback(object, shape, t);
            return true;
        }
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            bool allBoxes = true;
            for (int i = 0; i < compound->getNumChildShapes() && allBoxes; ++i)
                allBoxes = compound->getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
            if (allBoxes) {
                // Solved child by child; a ray starting inside any child goes to Bullet whole.
                bool inside = false;
                for (int i = 0; i < compound->getNumChildShapes() && !inside; ++i) {
                    const btTransform child = t * compound->getChildTransform(i);
                    inside = !box(object, static_cast<const btBoxShape*>(compound->getChildShape(i)), child, i);
                }
                if (!inside) return true;
            }
        }
        fallback(object, shape, t);
        return true;
    }

    // False when the ray starts inside the box (left to Bullet).
    bool box(const btCollisionObject* object, const btBoxShape* shape, const btTransform& t, int child) {
        const btTransform inv = t.inverse();
        btScalar fraction = 0;
        btVector3 normal;
        switch (rayBox(inv(from), inv(to), shape->getHalfExtentsWithMargin(), fraction, normal)) {
            case BoxRay::Inside: return false;
            case BoxRay::Miss: return true;
            case BoxRay::Hit: break;
        }
        if (fraction >= result.m_closestHitFraction) return true;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        const btVector3 worldNormal = t.getBasis() * normal;
        btCollisionWorld::LocalRayResult r(object, child >= 0 ? &info : nullptr, worldNormal, fraction);
        result.addSingleResult(r, true);
        return true;
    }

    void fallback(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& t) {
        btCollisionWorld::rayTestSingle(fromTrans, toTrans, const_cast<btCollisionObject*>(object), shape, t, result);
    }

    btCollisionWorld& world;
    btVector3 from, to;
    btTransform fromTrans, toTrans;
    FilteredRayCallback& result;
};

}  // namespace

void rayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, FilteredRayCallback& result) {
    FastRayCallback cb(world, from, to, result);
    world.getBroadphase()->rayTest(from, to, cb, btVector3(0, 0, 0), btVector3(0, 0, 0));
}

}  // namespace engine
