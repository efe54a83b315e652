// The wheel collider: suspension, tyre and wheel spin, solved together as impulses on the body.
//
// Why it is built this way:
// - The wheels run before Bullet's step, on velocities that already hold this step's gravity and
//   forces; otherwise a braked bike creeps down a slope by one step of gravity each step.
// - The suspension is a soft constraint solved implicitly (backward Euler in the compression),
//   so any stiffness and damper are stable at a 0.02 s step; the sprung mass × g term carries
//   the static load, so a wheel rests at its target position whatever the stiffness.
// - Tyre forces are impulses capped by curve(slip) × load × substep: they can stop a slide but
//   never reverse it. The wheel spin is solved with the longitudinal friction and the brake is a
//   bounded impulse towards zero spin, so brake torques of thousands of N·m stay stable.
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Lanes.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

constexpr int kMaxWheels = 8;             // per body
constexpr int kIterations = 6;            // over all wheels of a body, per substep, at most
constexpr int kSpringIterations = 8;      // springs alone, before the tyres, at most
// (N·s) an iteration that changes the impulses of all wheels by less than this in total ends the
// solve: a bike standing still converges in two or three rounds and ran all fourteen, eight
// substeps a step, which made standing four times dearer than riding.
constexpr float kConvergedImpulse = 1e-4f;
constexpr float kSubstepLength = 0.005f;  // (s) longest internal substep
constexpr float kStaticSpeed = 0.2f;      // (m/s) below this, without motor torque, the tyre holds
constexpr float kMinSlipSpeed = 0.5f;     // (m/s) slip denominators never go below this
// (m/s) fastest tyre surface: a driven wheel in the air spins up without end, and one spinning at
// 2000 rad/s that touched a barrier's edge threw the bike 70 m/s up the wall. Twice any top speed.
constexpr float kMaxRimSpeed = 100.0f;
constexpr float kStrutLeanFree = 0.259f;  // sin 15°: fore-aft strut lean pushed along the axis in full
constexpr float kStrutLeanCut = 0.5f;     // sin 30°: from here the rolling-direction part is dropped
// Cosines of the angle between the hit surface's normal and the strut, or the world's up if that
// is nearer: up to 40° the compression rate is measured against the ground; past 60° (the ray
// meeting the face of a step or a wall ahead) along the strut, as a ray wheel cannot make sense
// of such a hit; blended between. The ground's divisor never drops below the lower cosine: a
// grazing ray would turn a slow approach into a fast one.
constexpr float kGroundRateFull = 0.766f;
constexpr float kGroundRateNone = 0.5f;
// Below this share of the along-strut response, the compression rate is measured along the push.
constexpr float kMinRateResponse = 0.25f;
// (m/s) fastest push back out of the stop at full compression. A wheel that finds the ground deep
// inside its travel (a bike dropped on its tail or nose, resting on its own collider) was thrown
// out at depth × 40 per second, and at a grazing strut the impulse grew without bound: a tail drop
// from 1.5 m reached 10^21 m/s in one step.
constexpr float kMaxStopRecovery = 1.0f;
constexpr float kMinGroundCosine = 0.17f;  // cos 80°: hits steeper to the strut are not ground

float spinInertia(const WheelCollider& w) {
    return std::max(0.5f * w.mass * w.radius * w.radius, 1e-3f);  // (kg·m²) solid disc
}

float peak(const WheelFrictionCurve& c) {
    return c.stiffness > 0 ? std::max(c.extremumValue, c.asymptoteValue) * c.stiffness : 0.0f;
}

// Velocity change along `along` at `rel` (from the centre of mass) per unit impulse along `dir`.
btScalar response(const btRigidBody& b, const btVector3& rel, const btVector3& dir, const btVector3& along) {
    const btVector3 lin = dir * b.getLinearFactor() * b.getInvMass();
    const btVector3 ang = (b.getInvInertiaTensorWorld() * rel.cross(dir)) * b.getAngularFactor();
    return (lin + ang.cross(rel)).dot(along);
}
btScalar response(const btRigidBody& b, const btVector3& rel, const btVector3& dir) {
    return response(b, rel, dir, dir);
}

// The solver's inner loop runs on lanes (engine/math/Lanes.h): Bullet's btVector3 and btMatrix3x3
// formulas lane by lane, the same numbers in a fraction of the instructions.
using lanes::F4;
F4 lanesOf(const btVector3& v) { return F4{v.x(), v.y(), v.z(), 0.0f}; }
btVector3 vectorOf(F4 v) { return btVector3(v[0], v[1], v[2]); }
using lanes::cross;
using lanes::dot;

struct Scratch {
    WheelCollider* wheel;
    WheelState* state;
    bool grounded = false;
    btVector3 rel, axis, push, fwd, side;  // push: the direction the strut pushes the body
    // Compression rate per unit velocity (1): −v·rate is how fast the strut closes on the ground.
    btVector3 rate;
    const btRigidBody* ground = nullptr;  // a moving ground, or null
    btVector3 groundVelocity{0, 0, 0};  // (m/s) of a moving ground at the hit, through the step
    float x = 0, xt = 0, sd = 0, r = 0, inertia = 1;
    float ka = 1, kb = 1, kf = 1, ks = 1;  // responses: push on compression rate, body along f, f with spin, side
    float ps = 0, pb = 0, jf = 0, js = 0, lb = 0;  // accumulated impulses of this substep
    float muF = 0, muS = 0;
    // The spring's terms that hold for a whole substep (the settings and the travel change only
    // between substeps): the static and spring load, the softness and its divisor, the stop.
    float springLoad = 0, soft = 0, softDivisor = 1, stopSpeed = 0;
    float peakF = 0, peakS = 0;  // the curves' peak grip (× stiffness) this substep
    bool held = false;           // the brake keeps the wheel locked in this iteration
    float normalTotal = 0;       // (N·s) over the whole step
    float slipF = 0, slipS = 0;
    Collider* collider = nullptr;
    Vec3 hitPoint{0.0f}, hitNormal{0.0f};
    // The solver's copies of rel, push, rate, fwd, side and the ground's velocity.
    struct {
        F4 rel, push, rate, fwd, side, groundVelocity;
    } in;
};

// The body's velocities while its wheels solve: Bullet's own impulse and velocity formulas, term
// for term, on a copy the compiler keeps in registers; through the body every impulse was a round
// trip to memory. Written back before anything else reads the body.
struct SolverBody {
    explicit SolverBody(const btRigidBody& b)
        : lin(lanesOf(b.getLinearVelocity())),
          ang(lanesOf(b.getAngularVelocity())),
          linearFactor(lanesOf(b.getLinearFactor())),
          angularFactor(lanesOf(b.getAngularFactor())),
          invMass(b.getInvMass()) {
        const btMatrix3x3& m = b.getInvInertiaTensorWorld();
        for (int c = 0; c < 3; ++c) invInertiaColumn[c] = F4{m[0][c], m[1][c], m[2][c], 0.0f};
    }
    F4 lin, ang;  // (m/s), (rad/s)
    F4 linearFactor, angularFactor;
    F4 invInertiaColumn[3];
    btScalar invMass;

    F4 velocityAt(F4 rel) const { return lin + cross(ang, rel); }
    void applyImpulse(F4 impulse, F4 rel) {
        if (invMass == btScalar(0)) return;
        lin += impulse * linearFactor * invMass;
        const F4 torque = cross(rel, impulse * linearFactor);
        const F4 turned = invInertiaColumn[0] * torque[0] + invInertiaColumn[1] * torque[1] +
                             invInertiaColumn[2] * torque[2];
        ang += turned * angularFactor;
    }
    void storeTo(btRigidBody& b) const {
        b.setLinearVelocity(vectorOf(lin));
        b.setAngularVelocity(vectorOf(ang));
    }
};

F4 contactVelocity(const SolverBody& body, const Scratch& s) {
    F4 v = body.velocityAt(s.in.rel);
    if (s.ground) v -= s.in.groundVelocity;
    return v;
}

// Each wheel's share of the body's mass: the least-squares split whose moments about the centre
// of mass vanish in the body's x/z plane (the lever rule for two wheels), never negative.
void sprungMasses(const Vec2* p, int n, const Vec2& com, float mass, float* out) {
    if (n == 1) {
        out[0] = mass;
        return;
    }
    Vec2 mean(0.0f);
    for (int i = 0; i < n; ++i) mean += p[i];
    mean /= float(n);
    float a11 = 0, a12 = 0, a22 = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 d = p[i] - mean;
        a11 += d.x * d.x;
        a12 += d.x * d.y;
        a22 += d.y * d.y;
    }
    const Vec2 b = mass * (com - mean);
    // Pseudo-inverse of the symmetric 2×2 matrix through its eigen decomposition.
    const float tr = a11 + a22, det = a11 * a22 - a12 * a12;
    const float disc = std::sqrt(std::max(tr * tr * 0.25f - det, 0.0f));
    const float l1 = tr * 0.5f + disc, l2 = tr * 0.5f - disc;
    Vec2 e1 = std::fabs(a12) > 1e-9f ? Vec2(l1 - a22, a12) : (a11 >= a22 ? Vec2(1, 0) : Vec2(0, 1));
    e1 = glm::normalize(e1);
    const Vec2 e2(-e1.y, e1.x);
    const float eps = 1e-6f * std::max(tr, 1e-12f);
    Vec2 lambda(0.0f);
    if (l1 > eps) lambda += e1 * (glm::dot(e1, b) / l1);
    if (l2 > eps) lambda += e2 * (glm::dot(e2, b) / l2);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = std::max(mass / float(n) + glm::dot(p[i] - mean, lambda), 0.0f);
        sum += out[i];
    }
    for (int i = 0; i < n; ++i) out[i] = sum > 0 ? out[i] * mass / sum : mass / float(n);
}

void applyImpulse(SolverBody& body, const Scratch& s, F4 dir, float impulse) {
    if (impulse != 0) body.applyImpulse(dir * impulse, s.in.rel);
}

// Suspension: push only, backward Euler in the compression, then the hard stop at full travel.
void prepareSpring(Scratch& s, float h, float g) {
    const WheelCollider& w = *s.wheel;
    const float k = std::max(w.suspensionSpring.spring, 0.0f);
    const float c = std::max(w.suspensionSpring.damper, 0.0f);
    s.soft = k * h + c;
    s.springLoad = s.state->sprungMass * g + k * (s.x - s.xt);
    s.softDivisor = 1.0f + h * s.soft * s.ka;
    // Past full compression, push back out gently.
    float umax = (s.sd - s.x) / h;
    if (umax < 0) umax = std::max(umax * 0.2f, -kMaxStopRecovery);
    s.stopSpeed = umax;
}

void solveSpring(SolverBody& body, Scratch& s, float h) {
    float u = -dot(contactVelocity(body, s), s.in.rate);
    const float target = h * (s.springLoad + s.soft * u);
    const float np = std::max(s.ps + (target - s.ps) / s.softDivisor, 0.0f);
    applyImpulse(body, s, s.in.push, np - s.ps);
    s.ps = np;
    u = -dot(contactVelocity(body, s), s.in.rate);
    const float nb = std::max(s.pb + (u - s.stopSpeed) / s.ka, 0.0f);
    applyImpulse(body, s, s.in.push, nb - s.pb);
    s.pb = nb;
}

// Where the body and its object stand at the start of the step.
struct BodyFrame {
    Quat rot;         // simulated rotation
    Vec3 com;         // (m) simulated centre of mass, world
    Vec3 objPos;      // (m) the body object's simulated origin, world
    Quat invBodyRot;  // inverse of the object's rotation as its transform holds it
    Vec3 bodyPos;     // (m) the object's position as its transform holds it
    Vec3 up;          // the world's up: against gravity
};

// Suspension geometry for this step, the ground cast along it, and the tyre's frame and the
// body's responses at the contact. Fills `local` with the wheel's top in the body's x/z plane.
void castWheel(Scratch& s, WheelCollider& w, const BodyFrame& f, btRigidBody& body, btCollisionWorld& world,
               Vec2& local) {
    s.wheel = &w;
    s.state = w.state();
    // Wheel nodes relative to the body object, from the transforms (which may hold an
    // interpolated pose); the simulated pose then places them.
    const Transform& t = w.transform();
    const Vec3 relTop = f.invBodyRot * (t.transformPoint(w.center) - f.bodyPos);
    const Quat nodeRot = f.rot * (f.invBodyRot * t.rotation());
    const Quat steered = nodeRot * math::angleAxis(w.steerAngle, Vec3(0, 1, 0));
    const Vec3 top = f.objPos + f.rot * relTop;
    const Vec3 a = nodeRot * Vec3(0, 1, 0);
    local = Vec2(relTop.x, relTop.z);
    s.sd = std::max(w.suspensionDistance, 0.0f);
    s.r = std::max(w.radius, 1e-3f);
    s.xt = (1.0f - math::clamp01(w.suspensionSpring.targetPosition)) * s.sd;
    s.inertia = spinInertia(w);
    s.axis = toBt(a);
    s.state->top = top;
    s.state->axis = a;
    s.state->nodeRotation = steered;

    const float reach = s.sd + s.r;
    const btVector3 from = toBt(top), to = toBt(top - a * reach);
    FilteredRayCallback ray(from, to, layers::kDefaultRaycastLayers, &body);
    // A wheel stands on nothing its body passes through: a bike rolled over its own rider's
    // ragdoll and pushed the limbs into the ground.
    ray.asBody = static_cast<const PhysicsHandle*>(body.getUserPointer());
    rayTest(world, from, to, ray);
    if (!ray.hasHit()) return;
    const Vec3 normal = glm::normalize(toVec(ray.m_hitNormalWorld));
    // A surface nearly along the strut (a bike standing on its tail, a wheel against a wall) is
    // not something a ray wheel can stand on: the body's own colliders meet it instead.
    if (!(glm::dot(normal, a) >= kMinGroundCosine)) return;
    // Nor is a wall the strut meets at a slant, unless it is level ground (a wheelie's tail): a
    // front wheel that leant into a side barrier found it deep inside its travel, and its stop and
    // its tyre threw the bike sideways at 70 m/s.
    if (!(std::max(glm::dot(normal, a), glm::dot(normal, f.up)) >= kGroundRateNone)) return;
    s.grounded = true;
    s.x = reach * (1.0f - float(ray.m_closestHitFraction));
    const Vec3 fwd0 = steered * Vec3(0, 0, 1);
    Vec3 fw = fwd0 - normal * glm::dot(fwd0, normal);
    if (glm::dot(fw, fw) < 1e-8f) fw = glm::cross(steered * Vec3(1, 0, 0), normal);
    fw = glm::normalize(fw);
    const Vec3 side = glm::cross(normal, fw);
    s.fwd = toBt(fw);
    s.side = toBt(side);
    // Forces act at a point fixed to the body (the resting contact raised by the force
    // application distance), not at the moving contact, so a body at rest does not jitter.
    const float rest = s.sd * math::clamp01(w.suspensionSpring.targetPosition) + s.r;
    const Vec3 app = top - a * rest + a * w.forceAppPointDistance;
    s.rel = toBt(app - f.com);
    s.ground = btRigidBody::upcast(ray.m_collisionObject);
    if (s.ground && s.ground->getInvMass() == 0 && !s.ground->isKinematicObject()) s.ground = nullptr;
    if (s.ground)
        s.groundVelocity =
            s.ground->getVelocityInLocalPoint(ray.m_hitPointWorld - s.ground->getCenterOfMassPosition());
    s.collider = colliderOf(ray.m_collisionObject, ray.childIndex);
    s.hitPoint = toVec(ray.m_hitPointWorld);
    s.hitNormal = normal;
    // The strut pushes along its own axis, except for the part of a steep fore-aft lean along
    // the rolling direction: a freely rolling tyre cannot hold that part, and applying it would
    // drive a body standing on its back wheel along the ground. Small leans keep the plain
    // axis, as the ray's normal is too noisy to build on at rest.
    const float lean = glm::dot(a, fw);
    const float steep = math::clamp01((std::fabs(lean) - kStrutLeanFree) / (kStrutLeanCut - kStrutLeanFree));
    s.push = toBt(steep > 0 ? glm::normalize(a - fw * (lean * steep)) : a);
    // The strut closes only as the wheel nears the ground: sliding along it changes nothing,
    // however the strut leans. Measured along the axis instead, a bike pitched 10° at 40 km/h
    // read a phantom 1.9 m/s of compression, and its damper threw the body off the ground. A level
    // surface is ground however far the strut leans: a bike wheelieing at 60° on its tail read
    // most of its forward speed as compression, and its stop threw it 40 m/s into the air.
    const btVector3 n = toBt(normal);
    const float cosine = float(n.dot(s.axis));
    const float facing = std::max(cosine, glm::dot(normal, f.up));
    const float onGround = math::clamp01((facing - kGroundRateNone) / (kGroundRateFull - kGroundRateNone));
    s.rate = onGround > 0 ? n / std::max(cosine, kGroundRateNone) * onGround + s.axis * (1.0f - onGround) : s.axis;
    // At a grazing or edge hit the push can barely move the wheel towards the surface; a
    // response near zero there would turn the stop into an unbounded impulse, so it never
    // counts for less than half the plain along-strut one.
    const float alongStrut = std::max(float(response(body, s.rel, s.push)), 1e-6f);
    const float alongRate = float(response(body, s.rel, s.push, s.rate));
    if (!(alongRate >= kMinRateResponse * alongStrut)) {
        // The push barely closes (or even opens) the gap measured along the ground: iterating on
        // that rate would pile impulse on impulse. Measure along the push itself instead.
        s.rate = s.push;
        s.ka = alongStrut;
    } else {
        s.ka = std::max(alongRate, 0.5f * alongStrut);
    }
    s.kb = std::max(float(response(body, s.rel, s.fwd)), 1e-6f);
    s.kf = s.kb + s.r * s.r / s.inertia;
    s.ks = std::max(float(response(body, s.rel, s.side)), 1e-6f);
    s.in = {lanesOf(s.rel), lanesOf(s.push), lanesOf(s.rate), lanesOf(s.fwd), lanesOf(s.side), lanesOf(s.groundVelocity)};
}

// Motor torque and spin damping on the wheel alone, at the start of a substep.
void driveSpin(Scratch& s, float h) {
    const WheelCollider& w = *s.wheel;
    float& omega = s.state->omega;
    omega += w.motorTorque * h / s.inertia;
    omega /= 1.0f + h * std::max(w.wheelDampingRate, 0.0f) / s.inertia;
}

// Slips and the grip the curves give at them for this substep. Nearly at rest without drive the
// tyre holds with its peak grip, so a parked bike does not creep.
void measureGrip(const SolverBody& body, Scratch& s) {
    const WheelCollider& w = *s.wheel;
    const F4 v = contactVelocity(body, s);
    const float vf = dot(v, s.in.fwd), vl = dot(v, s.in.side);
    const float wr = s.state->omega * s.r;
    s.slipF = (wr - vf) / std::max({std::fabs(vf), std::fabs(wr), kMinSlipSpeed});
    s.slipS = vl / std::max(std::fabs(vf), kMinSlipSpeed);
    s.peakF = peak(w.forwardFriction);
    s.peakS = peak(w.sidewaysFriction);
    if (std::hypot(vf, vl) < kStaticSpeed && w.motorTorque == 0) {
        s.muF = s.peakF;
        s.muS = s.peakS;
    } else {
        s.muF = std::fabs(w.forwardFriction.evaluate(s.slipF));
        s.muS = std::fabs(w.sidewaysFriction.evaluate(s.slipS));
    }
}

// A bounded impulse towards zero spin: it stops the wheel, never reverses it.
void solveBrake(Scratch& s, float brakeLimit) {
    if (!(brakeLimit > 0)) return;
    float& omega = s.state->omega;
    const float want = s.lb - omega * s.inertia;
    const float nl = math::clamp(want, -brakeLimit, brakeLimit);
    omega = nl == want ? 0.0f : omega + (nl - s.lb) / s.inertia;
    s.lb = nl;
}

// Longitudinal: the contact patch slides at v·f − ω r; friction acts on body and spin. A braked,
// stopped wheel first tries to stay locked (the brake takes the reaction), which converges at
// once where alternating brake and friction would crawl.
void solveRolling(SolverBody& body, Scratch& s, float brakeLimit, float load) {
    float& omega = s.state->omega;
    const float capF = s.muF * load;
    const float slide = dot(contactVelocity(body, s), s.in.fwd) - omega * s.r;
    s.held = false;
    if (brakeLimit > 0 && omega == 0) {
        const float nf = math::clamp(s.jf - slide / s.kb, -capF, capF);
        const float nl = s.lb + (nf - s.jf) * s.r;
        if (std::fabs(nl) <= brakeLimit) {
            applyImpulse(body, s, s.in.fwd, nf - s.jf);
            s.jf = nf;
            s.lb = nl;
            s.held = true;
        }
    }
    if (!s.held) {
        const float nf = math::clamp(s.jf - slide / s.kf, -capF, capF);
        applyImpulse(body, s, s.in.fwd, nf - s.jf);
        omega -= (nf - s.jf) * s.r / s.inertia;
        s.jf = nf;
    }
}

void solveSideways(SolverBody& body, Scratch& s, float load) {
    const float capS = s.muS * load;
    const float ns = math::clamp(s.js - dot(contactVelocity(body, s), s.in.side) / s.ks, -capS, capS);
    applyImpulse(body, s, s.in.side, ns - s.js);
    s.js = ns;
}

// Combined grip: keep the pair inside the friction ellipse. Its axes are the tyre's peak grip,
// not the caps at this slip: near zero slip a cap is tiny and always used up, and measuring
// against it would take up to 30 % off the other direction (a straight-braking tyre with a trace
// of drift lost that much of its braking).
void limitCombinedGrip(SolverBody& body, Scratch& s, float load) {
    const float peakF = s.peakF * load, peakS = s.peakS * load;
    if (!(peakF > 0 && peakS > 0)) return;
    const float e = (s.jf / peakF) * (s.jf / peakF) + (s.js / peakS) * (s.js / peakS);
    if (!(e > 1.0f)) return;
    const float scale = 1.0f / std::sqrt(e);
    const float df = s.jf * scale - s.jf, ds = s.js * scale - s.js;
    applyImpulse(body, s, s.in.fwd, df);
    if (s.held) s.lb += df * s.r;  // the brake gives back what it held
    else s.state->omega -= df * s.r / s.inertia;
    applyImpulse(body, s, s.in.side, ds);
    s.jf += df;
    s.js += ds;
}

// One pass of brake, spring and tyre forces over a wheel.
void solveWheel(SolverBody& body, Scratch& s, float h) {
    const float brakeLimit = std::max(s.wheel->brakeTorque, 0.0f) * h;
    solveBrake(s, brakeLimit);
    if (!s.grounded) return;
    solveSpring(body, s, h);
    const float load = s.ps + s.pb;
    solveRolling(body, s, brakeLimit, load);
    solveSideways(body, s, load);
    limitCombinedGrip(body, s, load);
}

// Bullet moves the body by its final velocity × dt; the path the substeps actually took differs,
// and is put on the pose here, or a stiff spring would see one compression and the body take
// another.
void moveAlongSubstepPath(btRigidBody& body, const btVector3& path, const btVector3& turn, float dt) {
    btTransform t = body.getWorldTransform();
    t.setOrigin(t.getOrigin() + path - body.getLinearVelocity() * dt);
    const btVector3 dTurn = turn - body.getAngularVelocity() * dt;
    const btScalar angle = dTurn.length();
    if (angle > 1e-9f) {
        btQuaternion q = btQuaternion(dTurn / angle, angle) * t.getRotation();
        t.setRotation(q.normalized());
    }
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
}

void publishOutputs(const Scratch& s, float dt) {
    WheelState& ws = *s.state;
    if (!std::isfinite(ws.omega)) ws.omega = 0;
    const float maxOmega = kMaxRimSpeed / s.r;  // (rad/s)
    ws.omega = math::clamp(ws.omega, -maxOmega, maxOmega);
    ws.spin = std::fmod(ws.spin + ws.omega * dt, 2.0f * math::kPi);
    ws.grounded = s.grounded;
    ws.solvedBrake = s.wheel->brakeTorque;
    ws.solvedSteer = s.wheel->steerAngle;
    ws.compression = s.grounded ? math::clamp(s.x, 0.0f, s.sd) : 0.0f;
    if (!s.grounded) return;
    ws.hit.point = s.hitPoint;
    ws.hit.normal = s.hitNormal;
    ws.hit.forwardDir = toVec(s.fwd);
    ws.hit.sidewaysDir = toVec(s.side);
    ws.hit.force = s.normalTotal / dt;
    ws.hit.forwardSlip = s.slipF;
    ws.hit.sidewaysSlip = s.slipS;
    ws.hit.collider = s.collider;
}

}  // namespace

bool wheelsAsleep(BodyState& bs) {
    btRigidBody& body = *bs.body;
    if (body.isActive()) return false;
    for (const WheelCollider* w : bs.wheels) {
        const WheelState& ws = *w->state();
        if (w->motorTorque != 0 || w->brakeTorque != ws.solvedBrake || w->steerAngle != ws.solvedSteer) {
            body.activate();
            return false;
        }
    }
    return true;
}

void stepWheels(BodyState& bs, btCollisionWorld& world, float dt) {
    btRigidBody& body = *bs.body;
    RigidBody& rb = *bs.rigidBody;
    body.updateInertiaTensor();
    const int n = std::min(static_cast<int>(bs.wheels.size()), kMaxWheels);
    Scratch sc[kMaxWheels];

    const btTransform& bt = body.getWorldTransform();
    BodyFrame frame;
    frame.rot = glm::normalize(toQuat(bt.getRotation()));
    frame.com = toVec(bt.getOrigin());
    frame.objPos = frame.com - frame.rot * bs.com;
    frame.invBodyRot = glm::inverse(rb.transform().rotation());
    frame.bodyPos = rb.transform().position();
    const float g = glm::length(Physics::gravity());
    frame.up = g > 0 ? -Physics::gravity() / g : Vec3(0, 1, 0);

    Vec2 local[kMaxWheels];
    for (int i = 0; i < n; ++i) castWheel(sc[i], *bs.wheels[static_cast<size_t>(i)], frame, body, world, local[i]);
    float masses[kMaxWheels];
    sprungMasses(local, n, Vec2(bs.com.x, bs.com.z), rb.mass(), masses);
    for (int i = 0; i < n; ++i) sc[i].state->sprungMass = masses[i];

    const float speed = float(body.getLinearVelocity().length());
    // A fixed substep length (halved at low speed, where slips change fastest) keeps the tyre
    // behaviour the same whatever the physics step length: 4 substeps at 0.02 s.
    const float length = speed < 1.0f ? kSubstepLength * 0.5f : kSubstepLength;
    const int substeps = std::max(1, static_cast<int>(std::ceil(dt / length - 1e-3f)));
    const float h = dt / float(substeps);

    const F4 gravityStep = lanesOf(rb.useGravity() ? toBt(Physics::gravity()) * h : btVector3(0, 0, 0));
    F4 path{0, 0, 0, 0}, turn{0, 0, 0, 0};  // the body's motion through the substeps
    SolverBody sb(body);
    for (int step = 0; step < substeps; ++step) {
        sb.lin = sb.lin + gravityStep * sb.linearFactor;
        for (int i = 0; i < n; ++i) {
            Scratch& s = sc[i];
            driveSpin(s, h);
            s.ps = s.pb = s.jf = s.js = s.lb = 0;
            if (!s.grounded) continue;
            measureGrip(sb, s);
            prepareSpring(s, h, g);
        }
        // The springs of a stiff suspension couple the wheels through the body's pitch: give them
        // a few rounds of their own before the tyres join.
        for (int it = 0; it < kSpringIterations; ++it) {
            float change = 0;  // (N·s)
            for (int i = 0; i < n; ++i) {
                Scratch& s = sc[i];
                if (!s.grounded) continue;
                const float before = s.ps + s.pb;
                solveSpring(sb, s, h);
                change += std::fabs(s.ps + s.pb - before);
            }
            if (!(change > kConvergedImpulse)) break;
        }
        for (int it = 0; it < kIterations; ++it) {
            float change = 0;  // (N·s)
            for (int i = 0; i < n; ++i) {
                Scratch& s = sc[i];
                const float ps = s.ps, pb = s.pb, jf = s.jf, js = s.js, lb = s.lb;
                solveWheel(sb, s, h);
                change += std::fabs(s.ps - ps) + std::fabs(s.pb - pb) + std::fabs(s.jf - jf) + std::fabs(s.js - js) +
                          std::fabs(s.lb - lb);
            }
            if (!(change > kConvergedImpulse)) break;
        }
        for (int i = 0; i < n; ++i) {
            Scratch& s = sc[i];
            if (!s.grounded) continue;
            s.x += -dot(contactVelocity(sb, s), s.in.rate) * h;
            s.normalTotal += s.ps + s.pb;
        }
        path += sb.lin * h;
        turn += sb.ang * h;
    }
    sb.storeTo(body);
    moveAlongSubstepPath(body, vectorOf(path), vectorOf(turn), dt);
    for (int i = 0; i < n; ++i) publishOutputs(sc[i], dt);
}

// --- the component ---------------------------------------------------------------------------------------

WheelCollider::WheelCollider() : state_(new WheelState) {}

WheelCollider::~WheelCollider() {
    if (world_) world_->remove(*this);
    delete state_;
}

void WheelCollider::onEnable() {
    if (!world_) world_ = object().scene() ? PhysicsWorld::of(*object().scene()) : nullptr;
    if (world_) world_->add(*this);
}

void WheelCollider::onDisable() {
    // A component holds its world only while it is in it: the world may go before it does.
    if (world_) world_->remove(*this);
    world_ = nullptr;
    state_->grounded = false;
}

void WheelCollider::onDestroy() {
    if (world_) world_->remove(*this);
    world_ = nullptr;
}

float WheelCollider::rpm() const { return state_->omega * 60.0f / (2.0f * math::kPi); }
bool WheelCollider::isGrounded() const { return state_->grounded && state_->body; }
float WheelCollider::sprungMass() const { return state_->sprungMass; }
float WheelCollider::compression() const { return state_->compression; }
RigidBody* WheelCollider::attachedRigidbody() const { return state_->body; }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!isGrounded()) return false;
    hit = state_->hit;
    return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    const Vec3 top = t.transformPoint(center);
    const Quat nodeRot = t.rotation();
    const float extension = std::max(suspensionDistance, 0.0f) - (isGrounded() ? state_->compression : 0.0f);
    position = top - (nodeRot * Vec3(0, 1, 0)) * extension;
    rotation = nodeRot * math::angleAxis(steerAngle, Vec3(0, 1, 0)) *
               math::angleAxis(state_->spin * math::kRad2Deg, Vec3(1, 0, 0));
}

}  // namespace engine
