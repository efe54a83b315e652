#include "game/bike/BikeController.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Gui.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"
#include "game/bike/BikeRules.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {
constexpr const char* kFrontWheelName = "coll_front_wheel";
}

BikeController::BikeController() {
    // Steering range by speed: the smooth step between the two keys keeps low-speed turns tight
    // and high-speed ones gentle.
    wheelbarRestrictCurve = engine::Curve({{0.0f, 20.0f, 0.0f, 0.0f}, {100.0f, 3.0f, 0.0f, 0.0f}});
}

float BikeController::ClampAngle(float angle, float min, float max) { return bikeRules::clampAngle(angle, min, max); }

void BikeController::start() {
    ctrlHub = engine::App::current().find("gameScenario");
    outsideControls = ctrlHub ? ctrlHub->getComponent<controlHub>() : nullptr;

    engine::RigidBody* body = getComponent<engine::RigidBody>();
    setInitialTensor = body->inertiaTensor();
    body->setCenterOfMass(CoM->transform().localPosition());
    // Zero inertia about the forward axis: forces cannot roll the bike, only the lean does.
    body->setInertiaTensor(Vec3(setInitialTensor.x, setInitialTensor.y, 0.0f));
    m_body = body;
    body->setInterpolation(true);

    frontBrakePower *= 30.0f;
    EngineTorque *= 20.0f;

    normalRearSuspSpring = static_cast<int>(coll_rearWheel->suspensionSpring.spring);
    normalFrontSuspSpring = static_cast<int>(coll_frontWheel->suspensionSpring.spring);
    baseDistance = coll_frontWheel->transform().localPosition().z - coll_rearWheel->transform().localPosition().z;

    invoke("ChangeTimeScale", [this] { ChangeTimeScale(); }, 1.0f);
}

void BikeController::ChangeTimeScale() {
    engine::Time::timeScale = engine::Device::systemMemoryMB() <= 2048 ? 2.0f : 1.0f;
}

void BikeController::setBodyCenterOfMassFromNode() { m_body->setCenterOfMass(CoM->transform().localPosition()); }

void BikeController::fixedUpdate() {
    controlHub& hub = *outsideControls;
    engine::RigidBody& body = *m_body;
    engine::WheelCollider& front = *coll_frontWheel;
    engine::WheelCollider& rear = *coll_rearWheel;
    engine::Transform& self = transform();
    engine::Transform& com = CoM->transform();

    // 1. Engine speed and gears; the engine speed is not recomputed after a shift.
    // The gear and its table both come from content: a gear outside the table drives no engine speed.
    const bool gearKnown = CurrentGear >= 0 && static_cast<size_t>(CurrentGear) < GearRatio.size();
    EngineRPM = bikeRules::engineRpm(rear.rpm(), gearKnown ? GearRatio[static_cast<size_t>(CurrentGear)] : 0.0f,
                                     EngineRedline, MaxEngineRPM);
    ShiftGears();

    // 2.
    ESP = hub.ESPMode;

    // 3. Wheel visuals, swing arm, fork.
    ApplyLocalPositionToVisuals(front);
    ApplyLocalPositionToVisuals(rear);
    {
        engine::Transform& arm = rearPendulumn->transform();
        const Vec3 e = arm.localEulerAngles();
        arm.setLocalEulerAngles(Vec3(bikeRules::swingArmPitch(meshRearWheel->transform().localPosition().y), e.y, e.z));

        engine::Transform& fork = suspensionFront_down->transform();
        const Vec3 p = fork.localPosition();
        engine::Transform& frontMesh = meshFrontWheel->transform();
        fork.setLocalPosition(Vec3(p.x + ditanceWing.x, frontMesh.localPosition().y - 0.15f + ditanceWing.y, p.z + ditanceWing.z));
        // Rake: the wheel was placed afresh above, so this offset never accumulates.
        Vec3 w = frontMesh.localPosition();
        w.z = w.z + (fork.localPosition().y + 0.4f) / -5.0f;
        frontMesh.setLocalPosition(w);
    }

    // The bike's own pose does not change from here to the lean (step 11): read its angles once.
    bool anglesRead = false;
    Vec3 angles{0.0f};
    auto localAngles = [&]() -> const Vec3& {
        if (!anglesRead) angles = self.localEulerAngles();
        anglesRead = true;
        return angles;
    };

    // 4. Air drag.
    const Vec3 velocity = body.velocity();
    const float s = glm::length(velocity);
    if (!crashed) {
        body.setDrag(airRes * s / 210.0f);
        body.setAngularDrag(s / 20.0f + 7.0f);
    }

    // 5. Speed read-out, also while crashed.
    bikeSpeed = bikeRules::speedKmh(s);

    // 6. Throttle (skipped in the step that ends a reverse).
    if (!crashed && hub.Vertical > 0 && !isReverseOn) {
        front.brakeTorque = 0;
        rear.motorTorque = EngineTorque * hub.Vertical;
        const Vec3 c = com.localPosition();
        com.setLocalPosition(Vec3(c.x, normalCoM, tmpMassShift));
        setBodyCenterOfMassFromNode();
    }

    // 7. Reverse: stick back while rolling backwards.
    const float forwardSpeed = self.inverseTransformDirection(velocity).z;  // (m/s)
    if (!crashed && hub.Vertical < 0 && forwardSpeed < 0) {
        isReverseOn = true;
        rear.motorTorque = bikeRules::reverseTorque(EngineTorque, hub.Vertical, bikeSpeed);
        const Vec3 c = com.localPosition();
        com.setLocalPosition(Vec3(c.x, normalCoM, tmpMassShift));
        setBodyCenterOfMassFromNode();
    } else {
        isReverseOn = false;
    }

    // 8. Full throttle, wheelie assist and rear spring stiffening; otherwise the rear relaxes.
    if (!crashed && hub.Vertical > 0.9f && !isReverseOn) {
        front.brakeTorque = 0;
        rear.motorTorque = 1.2f * EngineTorque;
        body.setAngularDrag(20.0f);
        if (!ESP) {
            Vec3 c = com.localPosition();
            c.z = bikeRules::wheelieCoMForward(tmpMassShift, baseDistance);
            com.setLocalPosition(c);
            c.y = bikeRules::wheelieCoMHeight(baseDistance, localAngles().z, bikeSpeed);
            com.setLocalPosition(c);
        }
        setBodyCenterOfMassFromNode();
        const float pitch = localAngles().x;
        rear.suspensionSpring.spring = bikeRules::wheelieRearSpring(rear.suspensionSpring.spring, normalRearSuspSpring, pitch);
    } else {
        RearSuspensionRestoration();
    }

    // 9. Brake button (stoppie); otherwise the front spring recovers.
    if (!crashed && hub.rearBrakeOn && !isFrontWheelInAir && !isReverseOn) {
        rear.motorTorque = 0;
        front.brakeTorque = bikeRules::buttonBrakeTorque(hub.Vertical, frontBrakePower);
        if (!ESP) {
            const float limit = body.mass() / 1100.0f + 0.2f;
            Vec3 c = com.localPosition();
            if (c.z >= limit) {
                c.y = limit;
                com.setLocalPosition(c);
            }
        }
        setBodyCenterOfMassFromNode();
        markFrontWheelBraking();
        forgeBlocked = true;
    } else {
        FrontSuspensionRestoration(0);
    }

    // 10. Braking with the stick while rolling forwards; otherwise grip comes back.
    if (!crashed && hub.Vertical < 0 && forwardSpeed > 0) {
        rear.brakeTorque = 0.5f * frontBrakePower;
        const float pitch = localAngles().x;
        if (pitch > 180.0f && pitch < 350.0f) {
            Vec3 c = com.localPosition();
            c.z = tmpMassShift;
            com.setLocalPosition(c);
        }
        front.forwardFriction.extremumSlip = 0.01f;
        front.forwardFriction.asymptoteSlip = 0.01f;
    } else {
        rear.brakeTorque = 0;
        stiffPowerGain = std::max(stiffPowerGain - 0.05f, 0.0f);
        rear.sidewaysFriction.stiffness = 1.0f - stiffPowerGain;
        front.sidewaysFriction.stiffness = 1.0f - stiffPowerGain;
        front.forwardFriction.extremumSlip = 0.3f;
        front.forwardFriction.asymptoteSlip = 0.6f;
    }

    // 11. Steering range, steering and lean.
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed);
    const float h = hub.Horizontal;
    if (!crashed && h != 0) {
        front.steerAngle = tempMaxWheelAngle * h;
        if (bikeSpeed != 0) {
            speed = bikeSpeed < 15.0f ? bikeSpeed : 15.0f;
            const float roll = bikeRules::leanRoll(h, speed);
            const Vec3 e = self.eulerAngles();
            self.setEulerAngles(Vec3(e.x, e.y, roll));
        }
        const engine::Quat q = front.transform().rotation();
        steeringWheel->transform().setRotation(q * math::fromEuler(0.0f, front.steerAngle, q.z));
    } else {
        front.steerAngle = 0;
        const Vec3 e = self.eulerAngles();
        self.setEulerAngles(Vec3(e.x, e.y, 0.0f));
    }

    // 12. Rider weight shift to either side of zero.
    const float vm = hub.VerticalMassShift;
    const float hm = hub.HorizontalMassShift;
    if (vm > 0 || vm < 0) {
        tmpMassShift = vm / 12.5f;
        Vec3 c = com.localPosition();
        c.z = tmpMassShift;
        com.setLocalPosition(c);
        setBodyCenterOfMassFromNode();
    }
    if (hm < 0 || hm > 0) {
        Vec3 c = com.localPosition();
        c.x = hm / 40.0f;
        com.setLocalPosition(c);
        setBodyCenterOfMassFromNode();
    }

    // 13. Coasting.
    if ((!crashed && hub.Vertical == 0 && !hub.rearBrakeOn) || (hub.Vertical < 0 && isFrontWheelInAir)) {
        const Vec3 c = com.localPosition();
        com.setLocalPosition(Vec3(c.x, normalCoM, tmpMassShift));
        front.motorTorque = 0;
        front.brakeTorque = 0;
        rear.motorTorque = 0;
        rear.brakeTorque = 0;
        setBodyCenterOfMassFromNode();
    }

    // 14. Rider weight at zero; the body picks the node up at the next copy.
    if (vm == 0) {
        Vec3 c = com.localPosition();
        c.z = 0;
        com.setLocalPosition(c);
        tmpMassShift = 0;
    }
    if (hm == 0) {
        Vec3 c = com.localPosition();
        c.x = 0;
        com.setLocalPosition(c);
    }

    // 15.
    restart();
}

void BikeController::restart() {
    controlHub& hub = *outsideControls;
    if (!hub.restartBike) return;
    engine::Transform& self = transform();
    if (hub.fullRestartBike) self.setPositionAndRotation(Vec3(0.0f, 1.0f, -11.0f), engine::Quat(1, 0, 0, 0));
    crashed = false;
    self.setPosition(self.position() + Vec3(0.0f, 0.1f, 0.0f));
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
    const bool isFront = collider.object().name == kFrontWheelName;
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

void BikeController::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->compareTag("barrier")) return;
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
    const Vec3 e = math::toEuler(body.rotation());
    transform().setPositionAndRotation(body.position(), math::fromEuler(e.x, e.y, 0.0f));
    reset = false;
}

void BikeController::markFrontWheelBraking() {
    // The visible front wheel turns red under the brake button; nothing restores the colour.
    if (auto* renderer = meshFrontWheel->getComponentInChildren<engine::MeshRenderer>(true))
        renderer->material.color = engine::Color{1, 0, 0, 1};
}

void BikeController::onGUI() { engine::Gui::color = engine::Color{0, 0, 0, 1}; }

}  // namespace game
