#pragma once
// Lays skid marks: on each physics step in which the rear tyre has lost sideways grip, or the
// front brake is in full, a copy of the decal template goes down at the tyre's contact, turned
// to point back at the previous mark and stretched to reach it, so the copies join into a trail.
// Each copy fades and retires itself (SkidMarksDestr).
//
// Copies come from a ring of at most `maxSkidMarks`: once it is full the oldest copy is laid
// again, so a long slide allocates nothing after the ring has filled and the number of marks on
// the ground stays bounded.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/physics/WheelCollider.h"
#include "game/bike/BikeController.h"

namespace game {

class BikeSkid : public engine::Behaviour {
public:
    ENGINE_TYPE(BikeSkid)

    engine::Ref<BikeController> linkToBike;
    engine::PrefabRef skidMarkDecal;  // the decal template: a flat mark from its origin along +z, 1 m long
    int maxSkidMarks = 320;           // copies alive at most (two per step for a lifetime of 3 s at 50 steps/s fits)

private:
    engine::WheelHit hit;
    engine::Vec3 skidMarkPos{0.0f};  // (m)
    engine::Quat rotationToLastSkidmark{1, 0, 0, 0};
    engine::Vec3 lastSkidMarkPos{0.0f};  // (m) shared by both wheels; the origin until the first mark
    engine::Vec3 relativePos{0.0f};      // (m)
    engine::Vec3 templateScale{1.0f};    // the scale the copies get: 1 for the rear tyre, 0.6 for the front

public:
    static constexpr float kLift = 0.02f;        // (m) above the contact, clear of the ground's depth
    static constexpr float kFrontScale = 0.6f;   // the front tyre's mark is narrower
    static constexpr float kMaxStretch = 0.6f;   // (m) longest reach back to the previous mark
    static constexpr float kMinStretch = 0.05f;  // (m)
    static constexpr float kSameSpot = 0.001f;   // (m) closer than this to the last mark lays nothing

    void start() override;
    void fixedUpdate() override;

    // Read-outs for tests and the inspector.
    const engine::Vec3& lastMark() const { return lastSkidMarkPos; }
    const engine::Vec3& copyScale() const { return templateScale; }
    size_t copiesMade() const { return ring_.size(); }
    int copiesOnGround() const;

    template <class V> void reflect(V& v) {
        v.field("skidMarkDecal", skidMarkDecal);
        v.field("maxSkidMarks", maxSkidMarks);
        v.property("copiesOnGround", &BikeSkid::copiesOnGround);
    }

private:
    void tryMark(engine::WheelCollider& wheel, bool sliding, float scale);
    void layCopy();
    engine::SceneObject* nextCopy();

    std::vector<engine::Ref<engine::SceneObject>> ring_;
    size_t next_ = 0;  // the oldest copy once the ring is full
};

}  // namespace game
