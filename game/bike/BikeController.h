#pragma once
// The motorbike's physics controller. Tyres, engine and suspension are the wheel colliders' work;
// on every physics step this reads the control hub and sets torques, steering, springs, friction,
// drag, the centre of mass and, for the lean, the roll of the body. The bike never falls over
// sideways: its roll is written every step (lean or upright) and forces cannot roll it because its
// inertia about the forward axis is zero.
//
// Section index: authored fields, read-outs, operations, private state, the steps of fixedUpdate.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "game/bike/controlHub.h"

namespace game {

class BikeController : public engine::Behaviour {
public:
    ENGINE_TYPE(BikeController)
    BikeController();

    // --- authored ---
    engine::Ref<engine::WheelCollider> coll_frontWheel;  // its object is named "coll_front_wheel"
    engine::Ref<engine::WheelCollider> coll_rearWheel;   // the driven wheel
    engine::Ref<engine::SceneObject> meshFrontWheel;     // visible front wheel: first child of its collider node
    engine::Ref<engine::SceneObject> meshRearWheel;      // visible rear wheel: first child of its collider node
    engine::Ref<engine::SceneObject> CoM;                // child node whose local position is the body's centre of mass
    float normalCoM = 0;                                 // (m) local height of the centre of mass while driving
    engine::Ref<engine::SceneObject> rearPendulumn;      // swing arm, pivots about its local x
    engine::Ref<engine::SceneObject> steeringWheel;      // handlebar and fork top
    engine::Ref<engine::SceneObject> suspensionFront_down;  // lower fork tube
    engine::Vec3 ditanceWing{0.0f};  // (m) offset of the lower fork tube; only y should be non-zero
    float frontBrakePower = 0;       // (N·m) authored, ×30 at start
    float EngineTorque = 0;          // (N·m) authored, ×20 at start
    float airRes = 0;                // air-drag coefficient
    float MaxEngineRPM = 0;          // (1/min) shift-up speed
    float EngineRedline = 0;         // (1/min) above it the read-out is pinned to MaxEngineRPM
    float MinEngineRPM = 0;          // (1/min) shift-down speed
    std::vector<float> GearRatio;    // first gear (largest ratio) at index 0
    float distanceCamera = 0;        // (m) handed to the chase camera
    float heightCamera = 0;          // (m) handed to the chase camera
    // Carried by the templates, not used.
    float crashAngle01 = 0, crashAngle02 = 0, crashAngle03 = 0, crashAngle04 = 0;
    float CoMWhenCrahsed = 0;  // (m)
    float chassisVerticalLean = 0, chassisHorizontalLean = 0;

    // --- read-outs (and switches other components set) ---
    bool crashed = false;  // public switch: suspends driving until a restart
    // Off in the shipped bikes, so nothing sets `crashed`. On, a collision of the bike's body whose
    // closing speed along the contact normal reaches hardImpactSpeed sets it: the rider falls off.
    bool crashOnHardImpact = false;
    float hardImpactSpeed = 10.0f;  // (m/s)
    float bikeSpeed = 0;            // (km/h) one decimal; the gameplay controller zeroes it when it places the bike
    bool isReverseOn = false;
    float EngineRPM = 0;  // (1/min)
    int CurrentGear = 0;  // authored start gear, then the gear in use
    engine::Ref<engine::RigidBody> m_body;

    // --- operations ---
    void start() override;
    void fixedUpdate() override;
    void onGUI() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    void ChangeTimeScale();
    void ShiftGears();
    void ApplyLocalPositionToVisuals(engine::WheelCollider& collider);
    void RearSuspensionRestoration();
    void FrontSuspensionRestoration(int sprWeakness);
    static float ClampAngle(float angle, float min, float max);
    engine::SequenceHandle resetBike();

    // Read-outs for the rider, tests and the inspector.
    bool frontWheelInAir() const { return isFrontWheelInAir; }
    bool resetPending() const { return reset; }
    float massShift() const { return tmpMassShift; }
    float steeringRange() const { return tempMaxWheelAngle; }
    float wheelbase() const { return baseDistance; }
    float gripLoss() const { return stiffPowerGain; }

    template <class V> void reflect(V& v) {
        v.field("coll_frontWheel", coll_frontWheel);
        v.field("coll_rearWheel", coll_rearWheel);
        v.field("meshFrontWheel", meshFrontWheel);
        v.field("meshRearWheel", meshRearWheel);
        v.field("crashed", crashed);
        v.field("crashOnHardImpact", crashOnHardImpact);
        v.field("hardImpactSpeed", hardImpactSpeed);
        v.field("crashAngle01", crashAngle01);
        v.field("crashAngle02", crashAngle02);
        v.field("crashAngle03", crashAngle03);
        v.field("crashAngle04", crashAngle04);
        v.field("CoM", CoM);
        v.field("normalCoM", normalCoM);
        v.field("CoMWhenCrahsed", CoMWhenCrahsed);
        v.field("rearPendulumn", rearPendulumn);
        v.field("steeringWheel", steeringWheel);
        v.field("suspensionFront_down", suspensionFront_down);
        v.field("bikeSpeed", bikeSpeed);
        v.field("isReverseOn", isReverseOn);
        v.field("frontBrakePower", frontBrakePower);
        v.field("EngineTorque", EngineTorque);
        v.field("airRes", airRes);
        v.field("MaxEngineRPM", MaxEngineRPM);
        v.field("EngineRedline", EngineRedline);
        v.field("MinEngineRPM", MinEngineRPM);
        v.field("EngineRPM", EngineRPM);
        v.field("GearRatio", GearRatio);
        v.field("CurrentGear", CurrentGear);
        v.field("m_body", m_body);
        v.field("ditanceWing", ditanceWing);
        v.field("chassisVerticalLean", chassisVerticalLean);
        v.field("chassisHorizontalLean", chassisHorizontalLean);
        v.field("distanceCamera", distanceCamera);
        v.field("heightCamera", heightCamera);
        v.method("ChangeTimeScale", &BikeController::ChangeTimeScale);
        v.method("ShiftGears", &BikeController::ShiftGears);
        v.method("RearSuspensionRestoration", &BikeController::RearSuspensionRestoration);
        v.method("FrontSuspensionRestoration", &BikeController::FrontSuspensionRestoration);
    }

private:
    // --- state ---
    engine::Ref<controlHub> outsideControls;
    bool isFrontWheelInAir = true;
    float stiffPowerGain = 0;             // 0 .. 1, loss of sideways grip
    float tmpMassShift = 0;               // (m) fore/aft offset of the centre of mass from the rider's weight
    int normalFrontSuspSpring = 0;        // (N/m) as authored, truncated
    int normalRearSuspSpring = 0;         // (N/m) as authored, truncated
    bool forgeBlocked = true;             // the front spring collapses before it recovers
    float baseDistance = 0;               // (m) wheelbase along z
    engine::Curve wheelbarRestrictCurve;  // steering range (degrees) by speed (km/h)
    float tempMaxWheelAngle = 0;          // (degrees)
    engine::Vec3 wheelCCenter{0.0f};      // (m) world centre of the last updated wheel
    engine::RaycastHit hit;               // ground under the last updated wheel
    bool ESP = false;                     // the hub's stability switch, copied every step
    bool reset = false;                   // a collision reset is pending
    float speed = 0;                      // (km/h) the speed used for the lean
    bool wheelieAssistOn = false;         // this step's full throttle placed the centre of mass

    // How the body moves at the start of a step, read once.
    struct Motion {
        engine::Vec3 velocity;  // (m/s) world
        float speed;            // (m/s)
        float forward;          // (m/s) along the bike's z; negative rolling backwards
    };

    // --- the steps of fixedUpdate, in their order ---
    void updateEngineSpeed();
    void updateVisuals();
    void applyAirDrag(float speedMs);
    void applyThrottle(const controlHub& hub);
    void applyReverse(const controlHub& hub, const Motion& motion);
    void applyFullThrottle(const controlHub& hub);
    void applyBrakeButton(const controlHub& hub);
    void applyStickBrake(const controlHub& hub, const Motion& motion);
    void applySteeringAndLean(const controlHub& hub);
    void applyWeightShift(const controlHub& hub);
    void applyCoasting(const controlHub& hub);
    void applyWeightAtZero(const controlHub& hub);
    void restart();

    void wheelieAssist();
    void stoppieAssist();
    void centreOfMassForDriving();
    void setBodyCenterOfMassFromNode();
    void markFrontWheelBraking();
    engine::Sequence uprightAfterBarrier();
};

}  // namespace game
