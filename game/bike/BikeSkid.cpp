/*
 * Turns the bike's tyre state into a trail of decal copies, one physics step at a time. Below the
 * speed threshold nothing happens; otherwise each wheel goes through tryMark, which compares its
 * ground contact with the last recorded mark. The pose and gap travel to layCopy and nextCopy
 * through member fields, so these must be set before either is called.
 */
#include "game/bike/BikeSkid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/bike/SkidMarksDestr.h"
#include "game/bike/SkidRules.h"

namespace game {

void BikeSkid::start() {
    linkToBike = getComponent<BikeController>();
    if (!linkToBike) engine::log::warning("BikeSkid on {} has no BikeController: no skid marks", object().path());
    if (!skidMarkDecal)
        engine::log::warning("BikeSkid on {}: no skid-mark template (skidMarkDecal); no marks are laid",
                             object().path());
    // At least one slot keeps the modulo in nextCopy away from zero and its index valid.
    maxSkidMarks = std::max(1, maxSkidMarks);
    ring_.reserve(static_cast<size_t>(maxSkidMarks));
}

void BikeSkid::fixedUpdate() {
    BikeController* bike = linkToBike.get();
    if (!bike || !skidMarkDecal) return;
    if (!skidRules::fastEnough(bike->bikeSpeed)) return;
    if (engine::WheelCollider* rear = bike->coll_rearWheel.get()) tryMark(*rear, skidRules::rearSliding(*rear), 1.0f);
    if (engine::WheelCollider* front = bike->coll_frontWheel.get())
        tryMark(*front, skidRules::frontBraking(*front, bike->frontBrakePower), kFrontScale);
}

void BikeSkid::tryMark(engine::WheelCollider& wheel, bool sliding, float scale) {
    if (!sliding || !wheel.getGroundHit(hit)) return;
    skidMarkPos = hit.point + engine::Vec3(0, kLift, 0);
    templateScale = engine::Vec3(scale);
    // The origin stands for "no mark yet": the first contact only records its position, and the
    // second lays the first copy.
    if (!engine::math::approxEqual(lastSkidMarkPos, engine::Vec3(0.0f))) {
        relativePos = lastSkidMarkPos - skidMarkPos;
        // A mark on top of the last one has no direction to point in and nothing to join.
        if (glm::dot(relativePos, relativePos) < kSameSpot * kSameSpot) return;
        rotationToLastSkidmark = engine::math::lookRotation(relativePos, engine::Vec3(0, 1, 0));
        layCopy();
    }
    // Not reached when the same-spot test returns early, so slow creep adds up against the old
    // mark until it passes 1 mm.
    lastSkidMarkPos = skidMarkPos;
}

engine::SceneObject* BikeSkid::nextCopy() {
    // While the ring fills, next_ stays 0, so slot 0 holds the oldest copy when reuse begins.
    if (ring_.size() < static_cast<size_t>(maxSkidMarks)) {
        engine::SceneObject* copy = skidMarkDecal.instantiate(skidMarkPos, rotationToLastSkidmark);
        if (!copy) return nullptr;
        auto* fade = copy->getComponent<SkidMarksDestr>();
        if (!fade) fade = &copy->addComponent<SkidMarksDestr>();
        fade->setPool(this);
        ring_.emplace_back(copy);
        return copy;
    }
    engine::Ref<engine::SceneObject>& slot = ring_[next_];
    next_ = (next_ + 1) % ring_.size();
    engine::SceneObject* copy = slot.get();
    if (!copy) {  // destroyed by someone else: make a new one in its place
        copy = skidMarkDecal.instantiate(skidMarkPos, rotationToLastSkidmark);
        if (!copy) return nullptr;
        slot = copy;
        auto* fade = copy->getComponent<SkidMarksDestr>();
        if (!fade) fade = &copy->addComponent<SkidMarksDestr>();
        fade->setPool(this);
        return copy;
    }
    copy->transform().setPositionAndRotation(skidMarkPos, rotationToLastSkidmark);
    if (auto* fade = copy->getComponent<SkidMarksDestr>()) fade->relay();
    return copy;
}

void BikeSkid::layCopy() {
    engine::SceneObject* copy = nextCopy();
    if (!copy) return;
    // A gap of 2 m is cut to 0.6, so a new skid draws no long streak back to the previous one; a
    // 0.01 m gap grows to 0.05.
    const float reach = std::clamp(glm::length(relativePos), kMinStretch, kMaxStretch);
    copy->transform().setLocalScale(engine::Vec3(templateScale.x, templateScale.y, reach));
}

int BikeSkid::copiesOnGround() const {
    int n = 0;
    for (const auto& r : ring_)
        if (const engine::SceneObject* o = r.get())
            if (const auto* fade = o->getComponent<SkidMarksDestr>(); fade && fade->onGround()) ++n;
    return n;
}

}  // namespace game
