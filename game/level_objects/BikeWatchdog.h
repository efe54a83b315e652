#pragma once
// The bike's safety net, on the bike's root object beside positionReset. Every physics step it
// looks at the simulated body and catches what no rule of the ride should ever produce:
//   - a non-finite pose or velocity;
//   - a runaway body: faster than maxSpeed or spinning faster than maxSpin;
//   - a body that went through a collider between two steps (the middle of its own collider
//     crossed a surface);
//   - a bike far outside the level (farther than maxDistance from where it started).
// Each is put back at once through the level's own put-back (the gameplay controller's
// Reset_Player: last checkpoint, upright, at rest), or in a scene without one to where the bike
// started, with one warning line. A bike below worldFloor has left the level: that counts as a
// fall (positionReset's notice and put-back), so no bike falls forever.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {
class Collider;
class RigidBody;
}

namespace game {

class BikeWatchdog : public engine::Behaviour {
public:
    ENGINE_TYPE(BikeWatchdog)

    float maxSpeed = 100.0f;      // (m/s) the bike's top speed is near 45
    float maxSpin = 40.0f;        // (rad/s)
    float worldFloor = -60.0f;    // (m) world height below every level's ground
    float maxDistance = 5000.0f;  // (m) horizontal, from where the bike started

    void start() override;
    void fixedUpdate() override;

    int catches() const { return catches_; }  // put-backs and counted falls so far

    template <class V> void reflect(V& v) {
        v.field("maxSpeed", maxSpeed);
        v.field("maxSpin", maxSpin);
        v.field("worldFloor", worldFloor);
        v.field("maxDistance", maxDistance);
        v.property("catches", &BikeWatchdog::catches);
    }

private:
    engine::Ref<engine::RigidBody> body_;
    engine::Vec3 startPosition_{0.0f};  // (m)
    engine::Quat startRotation_{1, 0, 0, 0};
    engine::Vec3 trackedPoint_{0.0f};  // (m) local: the middle of the bike's own collider
    engine::Vec3 lastCentre_{0.0f};    // (m) world: that point at the last step
    float lastSpeed_ = 0;              // (m/s)
    bool haveLast_ = false;
    bool belowFloor_ = false;  // the fall below the floor was counted and is not over yet
    int catches_ = 0;

    void putBack(const char* why);
    bool collidesWithBike(const engine::Collider& collider) const;
    bool wentThrough(const engine::Vec3& centre, float speed, std::string& what) const;
};

}  // namespace game
