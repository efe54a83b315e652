#include "game/level_objects/BikeWatchdog.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/level_objects/positionReset.h"

namespace game {

using engine::Vec3;

namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const engine::Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A move longer than this many steps' worth of the body's speed was a teleport (a put-back, a
// restart, a script), not motion the solver produced.
constexpr float kTeleportFactor = 3.0f;
constexpr float kTeleportSlack = 0.5f;  // (m)

}  // namespace

void BikeWatchdog::start() {
    body_ = getComponent<engine::RigidBody>();
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();
    // The middle of the bike's own collider: the object's origin sits 0.1 m above the collider's
    // floor, so a hard landing on the frame pressed it under the ground without anything wrong.
    std::vector<engine::Collider*> colliders;
    object().getComponentsInChildren<engine::Collider>(colliders);
    for (engine::Collider* c : colliders) {
        if (c->isTrigger()) continue;
        trackedPoint_ = glm::inverse(transform().rotation()) *
                        (c->transform().transformPoint(c->center()) - transform().position());
        break;
    }
}

void BikeWatchdog::fixedUpdate() {
    engine::RigidBody* body = body_.get();
    if (!body) return;
    const Vec3 position = body->position();
    const Vec3 velocity = body->velocity();
    const Vec3 spin = body->angularVelocity();
    if (!finite(position) || !finite(body->rotation()) || !finite(velocity) || !finite(spin)) {
        putBack("non-finite body");
        return;
    }
    const float speed = glm::length(velocity);
    const float spinRate = glm::length(spin);
    // A kinematic body's velocity is only its last move over one step (a put-back reads 190 m/s).
    if (!body->isKinematic() && (speed > maxSpeed || spinRate > maxSpin)) {
        putBack(fmt::format("runaway body ({:.0f} m/s, {:.0f} rad/s)", speed, spinRate).c_str());
        return;
    }
    // Not the centre of mass: the controller moves that about (below the wheels' contact in a
    // wheelie), and it would cross the ground on its own.
    const Vec3 centre = position + body->rotation() * trackedPoint_;
    std::string what;
    if (!body->isKinematic() && wentThrough(centre, speed, what)) {
        putBack(fmt::format("went through {}", what).c_str());
        return;
    }
    const Vec3 away = position - startPosition_;
    if (std::hypot(away.x, away.z) > maxDistance) {
        putBack("far outside the level");
        return;
    }
    lastCentre_ = centre;
    lastSpeed_ = speed;
    haveLast_ = true;

    if (position.y >= worldFloor) {
        belowFloor_ = false;
        return;
    }
    if (belowFloor_) return;
    belowFloor_ = true;
    auto* detector = getComponent<positionReset>();
    if (detector && detector->fallen) return;  // a fall volume caught it; its put-back is coming
    ++catches_;
    if (detector && ZLT_GameController::_gameController) {
        // Where it left the level: a place the level's fall volumes do not cover yet.
        engine::log::warning("Bike watchdog: below the world floor at ({:.0f}, {:.0f}); counted as a fall", position.x,
                             position.z);
        detector->startFall();
    } else {
        // No level to put it back: the sandboxes start it again where it began.
        putBack("below the world floor");
    }
}

bool BikeWatchdog::collidesWithBike(const engine::Collider& collider) const {
    if (engine::Physics::getIgnoreLayerCollision(object().layer, collider.object().layer)) return false;
    const engine::RigidBody* other = collider.attachedRigidbody();
    return !(other && body_ && body_->ignoresCollisionWith(*other));
}

// The middle of the bike's collider crossed a surface since the last step: it is inside or beyond something it
// should have stopped at.
bool BikeWatchdog::wentThrough(const Vec3& centre, float speed, std::string& what) const {
    if (!haveLast_) return false;
    const Vec3 move = centre - lastCentre_;
    const float length = glm::length(move);
    const float step = engine::Time::fixedDeltaTime;
    if (length < 1e-4f || length > (std::max(speed, lastSpeed_) * step) * kTeleportFactor + kTeleportSlack)
        return false;
    engine::RaycastHit hit;
    if (!engine::Physics::raycast(lastCentre_, move, hit, length, engine::layers::kDefaultRaycastLayers, body_.get()))
        return false;
    // What the bike does not collide with it passes through by design: the rider's ragdoll
    // tumbling ahead of it was taken for a wall and the bike put back.
    if (hit.collider && !collidesWithBike(*hit.collider)) return false;
    what = hit.collider ? hit.collider->object().name : std::string("a collider");
    return true;
}

void BikeWatchdog::putBack(const char* why) {
    ++catches_;
    haveLast_ = false;
    engine::RigidBody& body = *body_;
    engine::log::warning("Bike watchdog: {}; put back", why);
    body.setVelocity(Vec3(0.0f));
    body.setAngularVelocity(Vec3(0.0f));
    ZLT_GameController* controller = ZLT_GameController::_gameController.get();
    if (controller && controller->resetPosition) {
        controller->Reset_Player();
        return;
    }
    transform().setPositionAndRotation(startPosition_, startRotation_);
}

}  // namespace game
