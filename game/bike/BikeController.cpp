#include "game/bike/BikeController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Gui.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"
#include "game/DeviceClass.h"
#include "game/SceneNames.h"
#include "game/bike/BikeRules.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

// Start-up scaling of the authored strengths.
constexpr float kBrakePowerScale = 30.0f;    // frontBrakePower as authored -> N·m
constexpr float kEngineTorqueScale = 20.0f;  // EngineTorque as authored -> N·m

// Air drag from the body speed s (m/s): linear drag = airRes × s / kDragSpeedDivisor (1/s),
// angular drag = s / kAngularDragSpeedDivisor + kAngularDragBase (1/s).
constexpr float kDragSpeedDivisor = 210.0f;        // (m/s)
constexpr float kAngularDragSpeedDivisor = 20.0f;  // (m)
constexpr float kAngularDragBase = 7.0f;           // (1/s)

// Full throttle.
constexpr float kFullThrottle = 0.9f;              // stick above this (the "2" key gives 1)
constexpr float kFullThrottleTorque = 1.2f;        // × EngineTorque
constexpr float kFullThrottleAngularDrag = 20.0f;  // (1/s)

// Brakes and grip.
constexpr float kStickBrakeShare = 0.5f;           // rear brake = share × frontBrakePower
constexpr float kNoseUpPitchLow = 180.0f;          // (degrees) local pitch window for "nose up by
constexpr float kNoseUpPitchHigh = 350.0f;         //   more than 10°" while braking
constexpr float kBrakingFrontSlip = 0.01f;         // front forward curve's slips while braking
constexpr float kRollingFrontExtremumSlip = 0.3f;  // and while not
constexpr float kRollingFrontAsymptoteSlip = 0.6f;
constexpr float kGripRecoveryPerStep = 0.05f;  // stiffPowerGain regained per step

// Stoppie assist: the centre of mass may rise no higher than mass / kStoppieMassDivisor +
// kStoppieHeightBase (m) once the rider's weight is that far forward.
constexpr float kStoppieMassDivisor = 1100.0f;  // (kg/m)
constexpr float kStoppieHeightBase = 0.2f;      // (m)

// Lean and weight.
constexpr float kLeanSpeedCap = 15.0f;         // (km/h) lean grows with speed up to here
constexpr float kForeAftShiftDivisor = 12.5f;  // VerticalMassShift ±1 -> ±0.08 m
constexpr float kSideShiftDivisor = 40.0f;     // HorizontalMassShift ±1 -> ±0.025 m

// Visuals.
constexpr float kForkTubeDrop = 0.15f;  // (m) lower fork tube below the front wheel's centre
constexpr float kRakeOffset = 0.4f;     // (m) and the rake: z += (tube y + offset) / kRakeDivisor
constexpr float kRakeDivisor = -5.0f;

// Restart.
constexpr float kRestartLift = 0.1f;                  // (m) per step while restart is held
const Vec3 kFullRestartPosition(0.0f, 1.0f, -11.0f);  // (m) world

// The rotation q with its roll replaced by `roll` (degrees): turned about its own forward axis
// until its right axis makes that angle with the level. For a bike pitched less than 60° this is
// exactly the Euler write (pitch, yaw, roll). Past the vertical the Euler read-back mirrors the
// pitch and turns yaw and roll by 180°; near it yaw and roll share one axis and the least sideways
// tilt reads as a large roll: writing from those turned the bike round its long axis in one step
// and drove its colliders into the ground (spins of 50–100 rad/s). So the turn fades out between
// 60° and 85° of pitch, and a bike standing on a wheel keeps its rotation.
constexpr float kFullRollWrite = 0.5f;  // cos 60°: up to this pitch the roll is written in full
constexpr float kNoRollWrite = 0.087f;  // cos 85°: from this pitch on it is not written

engine::Quat rollReplaced(const engine::Quat& q, float roll) {
    const Vec3 forward = q * Vec3(0, 0, 1);
    const Vec3 right = q * Vec3(1, 0, 0);
    Vec3 level = glm::cross(Vec3(0, 1, 0), forward);
    const float length = glm::length(level);  // cos of the pitch
    if (length <= kNoRollWrite) return q;
    level /= length;
    if (glm::dot(level, right) < 0) level = -level;  // upside down: the level on its own side
    const float current =
        std::atan2(glm::dot(glm::cross(level, right), forward), glm::dot(level, right)) * math::kRad2Deg;
    const float share = math::clamp01((length - kNoRollWrite) / (kFullRollWrite - kNoRollWrite));
    return glm::normalize(math::angleAxis((roll - current) * share, forward) * q);
}

}  // namespace

BikeController::BikeController() {
    // Steering range by speed: the smooth step between the two keys keeps low-speed turns tight
    // and high-speed ones gentle.
    wheelbarRestrictCurve = engine::Curve({{0.0f, 20.0f, 0.0f, 0.0f}, {100.0f, 3.0f, 0.0f, 0.0f}});
}

float BikeController::ClampAngle(float angle, float min, float max) { return bikeRules::clampAngle(angle, min, max); }

void BikeController::start() {
    engine::SceneObject* scenario = engine::App::current().find(names::kGameScenario);
    outsideControls = scenario ? scenario->getComponent<controlHub>() : nullptr;

    engine::RigidBody* body = getComponent<engine::RigidBody>();
    const Vec3 initialTensor = body->inertiaTensor();  // (kg·m²)
    body->setCenterOfMass(CoM->transform().localPosition());
    // Zero inertia about the forward axis: forces cannot roll the bike, only the lean does.
    body->setInertiaTensor(Vec3(initialTensor.x, initialTensor.y, 0.0f));
    m_body = body;
    body->setInterpolation(true);

    frontBrakePower *= kBrakePowerScale;
    EngineTorque *= kEngineTorqueScale;

    normalRearSuspSpring = static_cast<int>(coll_rearWheel->suspensionSpring.spring);
    normalFrontSuspSpring = static_cast<int>(coll_frontWheel->suspensionSpring.spring);
    baseDistance = coll_frontWheel->transform().localPosition().z - coll_rearWheel->transform().localPosition().z;

    invoke(
        "ChangeTimeScale", [this] { ChangeTimeScale(); }, 1.0f);
}

void BikeController::ChangeTimeScale() { engine::Time::timeScale = isLowEndDevice() ? 2.0f : 1.0f; }

// Torques keep their last value until a step sets them again; the order below is the order in
// which later steps override earlier ones.
void BikeController::fixedUpdate() {
    const controlHub& hub = *outsideControls;
    updateEngineSpeed();
    ESP = hub.ESPMode;
    updateVisuals();

    const Vec3 velocity = m_body->velocity();
    const Motion motion{velocity, glm::length(velocity), transform().inverseTransformDirection(velocity).z};
    applyAirDrag(motion.speed);
    bikeSpeed = bikeRules::speedKmh(motion.speed);  // also while crashed

    wheelieAssistOn = false;
    applyThrottle(hub);
    applyReverse(hub, motion);
    applyFullThrottle(hub);
    applyBrakeButton(hub);
    applyStickBrake(hub, motion);
    applySteeringAndLean(hub);
    applyWeightShift(hub);
    applyCoasting(hub);
    applyWeightAtZero(hub);
    restart();
}

// The engine speed is not recomputed after a shift.
void BikeController::updateEngineSpeed() {
    // The gear and its table both come from content: a gear outside the table drives no engine speed.
    const bool gearKnown = CurrentGear >= 0 && static_cast<size_t>(CurrentGear) < GearRatio.size();
    EngineRPM =
        bikeRules::engineRpm(coll_rearWheel->rpm(), gearKnown ? GearRatio[static_cast<size_t>(CurrentGear)] : 0.0f,
                             EngineRedline, MaxEngineRPM);
    ShiftGears();
}

void BikeController::updateVisuals() {
    ApplyLocalPositionToVisuals(*coll_frontWheel);
    ApplyLocalPositionToVisuals(*coll_rearWheel);

    engine::Transform& arm = rearPendulumn->transform();
    const Vec3 e = arm.localEulerAngles();
    arm.setLocalEulerAngles(Vec3(bikeRules::swingArmPitch(meshRearWheel->transform().localPosition().y), e.y, e.z));

    engine::Transform& fork = suspensionFront_down->transform();
    const Vec3 p = fork.localPosition();
    engine::Transform& frontMesh = meshFrontWheel->transform();
    fork.setLocalPosition(
        Vec3(p.x + ditanceWing.x, frontMesh.localPosition().y - kForkTubeDrop + ditanceWing.y, p.z + ditanceWing.z));
    // Rake: the wheel was placed afresh above, so this offset never accumulates.
    Vec3 w = frontMesh.localPosition();
    w.z = w.z + (fork.localPosition().y + kRakeOffset) / kRakeDivisor;
    frontMesh.setLocalPosition(w);
}

void BikeController::applyAirDrag(float speedMs) {
    if (crashed) return;
    m_body->setDrag(airRes * speedMs / kDragSpeedDivisor);
    m_body->setAngularDrag(speedMs / kAngularDragSpeedDivisor + kAngularDragBase);
}

// Skipped in the step that ends a reverse: isReverseOn still holds the previous step's value.
void BikeController::applyThrottle(const controlHub& hub) {
    if (crashed || !(hub.Vertical > 0) || isReverseOn) return;
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = EngineTorque * hub.Vertical;
    centreOfMassForDriving();
}

// Stick back while rolling backwards.
void BikeController::applyReverse(const controlHub& hub, const Motion& motion) {
    if (!crashed && hub.Vertical < 0 && motion.forward < 0) {
        isReverseOn = true;
        coll_rearWheel->motorTorque = bikeRules::reverseTorque(EngineTorque, hub.Vertical, bikeSpeed);
        centreOfMassForDriving();
    } else {
        isReverseOn = false;
    }
}

void BikeController::applyFullThrottle(const controlHub& hub) {
    if (crashed || !(hub.Vertical > kFullThrottle) || isReverseOn) {
        RearSuspensionRestoration();
        return;
    }
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = kFullThrottleTorque * EngineTorque;
    m_body->setAngularDrag(kFullThrottleAngularDrag);
    wheelieAssist();
    engine::JointSpring& rearSpring = coll_rearWheel->suspensionSpring;
    rearSpring.spring =
        bikeRules::wheelieRearSpring(rearSpring.spring, normalRearSuspSpring, transform().localEulerAngles().x);
}

void BikeController::wheelieAssist() {
    wheelieAssistOn = !ESP;
    if (!ESP) {
        engine::Transform& com = CoM->transform();
        Vec3 c = com.localPosition();
        c.z = bikeRules::wheelieCoMForward(tmpMassShift, baseDistance);
        com.setLocalPosition(c);
        c.y = bikeRules::wheelieCoMHeight(baseDistance, transform().localEulerAngles().z, bikeSpeed);
        com.setLocalPosition(c);
    }
    setBodyCenterOfMassFromNode();
}

void BikeController::applyBrakeButton(const controlHub& hub) {
    if (crashed || !hub.rearBrakeOn || isFrontWheelInAir || isReverseOn) {
        // Letting go of the button lets go of its brake. Left at its last value while the stick
        // stayed back, the front brake kept a stoppie going after the button was released, and
        // nothing but the stop brought the nose down.
        if (!hub.rearBrakeOn) coll_frontWheel->brakeTorque = 0;
        FrontSuspensionRestoration(0);
        return;
    }
    coll_rearWheel->motorTorque = 0;
    coll_frontWheel->brakeTorque = bikeRules::buttonBrakeTorque(hub.Vertical, frontBrakePower);
    stoppieAssist();
}

void BikeController::stoppieAssist() {
    if (!ESP) {
        const float limit = m_body->mass() / kStoppieMassDivisor + kStoppieHeightBase;  // (m)
        engine::Transform& com = CoM->transform();
        Vec3 c = com.localPosition();
        if (c.z >= limit) {
            c.y = limit;
            com.setLocalPosition(c);
        }
    }
    setBodyCenterOfMassFromNode();
    markFrontWheelBraking();
    forgeBlocked = true;
}

// Stick back while rolling forwards; otherwise grip comes back.
void BikeController::applyStickBrake(const controlHub& hub, const Motion& motion) {
    engine::WheelCollider& front = *coll_frontWheel;
    engine::WheelCollider& rear = *coll_rearWheel;
    if (!crashed && hub.Vertical < 0 && motion.forward > 0) {
        // Braking ends the drive. Left at its last value, full throttle's 552 N·m stayed on the
        // rear wheel against its 540 N·m brake: straight off the throttle the bike did not stop.
        rear.motorTorque = 0;
        rear.brakeTorque = kStickBrakeShare * frontBrakePower;
        const float pitch = transform().localEulerAngles().x;
        if (pitch > kNoseUpPitchLow && pitch < kNoseUpPitchHigh) {
            engine::Transform& com = CoM->transform();
            Vec3 c = com.localPosition();
            c.z = tmpMassShift;
            com.setLocalPosition(c);
        }
        front.forwardFriction.extremumSlip = kBrakingFrontSlip;
        front.forwardFriction.asymptoteSlip = kBrakingFrontSlip;
    } else {
        rear.brakeTorque = 0;
        stiffPowerGain = std::max(stiffPowerGain - kGripRecoveryPerStep, 0.0f);
        rear.sidewaysFriction.stiffness = 1.0f - stiffPowerGain;
        front.sidewaysFriction.stiffness = 1.0f - stiffPowerGain;
        front.forwardFriction.extremumSlip = kRollingFrontExtremumSlip;
        front.forwardFriction.asymptoteSlip = kRollingFrontAsymptoteSlip;
    }
}

void BikeController::applySteeringAndLean(const controlHub& hub) {
    engine::WheelCollider& front = *coll_frontWheel;
    engine::Transform& self = transform();
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed);
    const float h = hub.Horizontal;
    if (!crashed && h != 0) {
        front.steerAngle = tempMaxWheelAngle * h;
        if (bikeSpeed != 0) {
            speed = bikeSpeed < kLeanSpeedCap ? bikeSpeed : kLeanSpeedCap;
            self.setRotation(rollReplaced(self.rotation(), bikeRules::leanRoll(h, speed)));
        }
        const engine::Quat q = front.transform().rotation();
        steeringWheel->transform().setRotation(q * math::fromEuler(0.0f, front.steerAngle, q.z));
    } else {
        front.steerAngle = 0;
        self.setRotation(rollReplaced(self.rotation(), 0.0f));
    }
}

// Either side of zero; zero itself is applyWeightAtZero's.
void BikeController::applyWeightShift(const controlHub& hub) {
    engine::Transform& com = CoM->transform();
    const float vm = hub.VerticalMassShift;
    const float hm = hub.HorizontalMassShift;
    if (vm > 0 || vm < 0) {
        tmpMassShift = vm / kForeAftShiftDivisor;
        Vec3 c = com.localPosition();
        // Under the wheelie assist the weight moves its centre of mass; written back plain, it
        // undid the assist and leaning back on "2" kept the nose down.
        c.z = wheelieAssistOn ? bikeRules::wheelieCoMForward(tmpMassShift, baseDistance) : tmpMassShift;
        com.setLocalPosition(c);
        setBodyCenterOfMassFromNode();
    }
    if (hm < 0 || hm > 0) {
        Vec3 c = com.localPosition();
        c.x = hm / kSideShiftDivisor;
        com.setLocalPosition(c);
        setBodyCenterOfMassFromNode();
    }
}

void BikeController::applyCoasting(const controlHub& hub) {
    if (!((!crashed && hub.Vertical == 0 && !hub.rearBrakeOn) || (hub.Vertical < 0 && isFrontWheelInAir))) return;
    engine::Transform& com = CoM->transform();
    const Vec3 c = com.localPosition();
    com.setLocalPosition(Vec3(c.x, normalCoM, tmpMassShift));
    coll_frontWheel->motorTorque = 0;
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = 0;
    coll_rearWheel->brakeTorque = 0;
    setBodyCenterOfMassFromNode();
}

// The body picks the node up at the next step that copies it.
void BikeController::applyWeightAtZero(const controlHub& hub) {
    engine::Transform& com = CoM->transform();
    if (hub.VerticalMassShift == 0) {
        Vec3 c = com.localPosition();
        c.z = 0;
        com.setLocalPosition(c);
        tmpMassShift = 0;
    }
    if (hub.HorizontalMassShift == 0) {
        Vec3 c = com.localPosition();
        c.x = 0;
        com.setLocalPosition(c);
    }
}

void BikeController::restart() {
    const controlHub& hub = *outsideControls;
    if (!hub.restartBike) return;
    engine::Transform& self = transform();
    if (hub.fullRestartBike) self.setPositionAndRotation(kFullRestartPosition, engine::Quat(1, 0, 0, 0));
    crashed = false;
    self.setPosition(self.position() + Vec3(0.0f, kRestartLift, 0.0f));
    self.setRotation(math::fromEuler(0.0f, self.localEulerAngles().y, 0.0f));
    engine::RigidBody& body = *m_body;
    body.setVelocity(Vec3(0.0f));
    body.setAngularVelocity(Vec3(0.0f));
    CoM->transform().setLocalPosition(Vec3(0.0f, normalCoM, 0.0f));
    coll_frontWheel->motorTorque = 0;
    coll_frontWheel->brakeTorque = 0;
    coll_rearWheel->motorTorque = 0;
    coll_rearWheel->brakeTorque = 0;
    setBodyCenterOfMassFromNode();
}

// Throttle and reverse ride with the centre of mass at its driving height.
void BikeController::centreOfMassForDriving() {
    engine::Transform& com = CoM->transform();
    const Vec3 c = com.localPosition();
    com.setLocalPosition(Vec3(c.x, normalCoM, tmpMassShift));
    setBodyCenterOfMassFromNode();
}

void BikeController::setBodyCenterOfMassFromNode() { m_body->setCenterOfMass(CoM->transform().localPosition()); }

void BikeController::ShiftGears() {
    CurrentGear = bikeRules::selectGear(EngineRPM, coll_rearWheel->rpm(), GearRatio.data(),
                                        static_cast<int>(GearRatio.size()), CurrentGear, MaxEngineRPM, MinEngineRPM);
}

void BikeController::ApplyLocalPositionToVisuals(engine::WheelCollider& collider) {
    engine::Transform& node = collider.transform();
    if (node.childCount() == 0) return;
    engine::Transform& visual = *node.getChild(0);
    wheelCCenter = node.transformPoint(collider.center);
    const Vec3 up = node.up();
    const bool isFront = collider.object().name == names::kFrontWheelCollider;
    // The ray passes through the bike's own colliders.
    if (engine::Physics::raycast(wheelCCenter, -up, hit, collider.suspensionDistance + collider.radius,
                                 engine::layers::kDefaultRaycastLayers, m_body.get())) {
        visual.setPosition(hit.point + up * collider.radius);
        if (isFront) isFrontWheelInAir = false;
    } else {
        visual.setPosition(wheelCCenter - up * collider.suspensionDistance);
        if (isFront) isFrontWheelInAir = true;
    }
    const Vec3 e = visual.localEulerAngles();
    visual.setLocalEulerAngles(Vec3(e.x, collider.steerAngle - e.z, e.z));
    visual.rotate(Vec3(collider.rpm() / 60.0f * 360.0f * engine::Time::fixedDeltaTime, 0.0f, 0.0f));
}

void BikeController::RearSuspensionRestoration() {
    engine::JointSpring& spring = coll_rearWheel->suspensionSpring;
    spring.spring = bikeRules::rearSpringRelaxed(spring.spring, normalRearSuspSpring);
}

void BikeController::FrontSuspensionRestoration(int sprWeakness) {
    engine::JointSpring& spring = coll_frontWheel->suspensionSpring;
    spring.spring = bikeRules::frontSpringRecovered(spring.spring, normalFrontSuspSpring, forgeBlocked, sprWeakness);
}

// (m/s) how fast two surfaces met: the closing speed along the contact normals, or the whole
// relative speed when the contact carries no points.
static float impactSpeed(const engine::Collision& collision) {
    if (collision.contactCount == 0) return glm::length(collision.relativeVelocity);
    float fastest = 0;
    for (int i = 0; i < collision.contactCount; ++i)
        fastest = std::max(fastest, std::fabs(glm::dot(collision.relativeVelocity, collision.contacts[i].normal)));
    return fastest;
}

void BikeController::onCollisionEnter(const engine::Collision& collision) {
    if (crashOnHardImpact && impactSpeed(collision) >= hardImpactSpeed) crashed = true;
    if (!collision.gameObject || !collision.gameObject->compareTag(tags::kBarrier)) return;
    if (reset) return;
    reset = true;
    resetBike();
}

engine::SequenceHandle BikeController::resetBike() { return startCoroutine(uprightAfterBarrier()); }

engine::Sequence BikeController::uprightAfterBarrier() {
    co_await engine::WaitForSeconds{0.4f};
    // Sequences resume after the frame's steps; in a frame without a step the object still shows
    // an interpolated blend, so the upright pose is built from the simulated one.
    const engine::RigidBody& body = *m_body;
    transform().setPositionAndRotation(body.position(), rollReplaced(body.rotation(), 0.0f));
    reset = false;
}

void BikeController::markFrontWheelBraking() {
    // The visible front wheel turns red under the brake button; nothing restores the colour.
    if (auto* renderer = meshFrontWheel->getComponentInChildren<engine::MeshRenderer>(true))
        renderer->material.color = engine::Color{1, 0, 0, 1};
}

void BikeController::onGUI() { engine::Gui::color = engine::Color{0, 0, 0, 1}; }

}  // namespace game
