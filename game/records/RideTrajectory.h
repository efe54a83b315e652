#pragma once
// A ride's path: the bike's world pose and the local poses of a few of its parts (wheels,
// steering, swing arm, rider) at every fixed step, kept quantised so a whole run is small.
//
// Stored as one blob (see encode): a little header, then the steps as zigzag varint deltas of
// millimetres and quaternion components on a 1/32767 grid, deflated. A 3-minute run is tens of
// kilobytes. decode refuses anything that is not such a blob or holds impossible poses, with a
// one-line reason, so a blob from a file or another player cannot feed NaN into the scene.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace game {

struct PartPose {
    engine::Vec3 position{0.0f};  // (m) root: world; parts: local to their parent
    engine::Quat rotation{1, 0, 0, 0};
};

class RideTrajectory {
public:
    static constexpr int kMaxParts = 15;
    static constexpr uint32_t kMaxSteps = 2'000'000;  // (steps) hours of riding, far past any level

    RideTrajectory() = default;
    RideTrajectory(int parts, float stepSeconds) : parts_(parts), step_(stepSeconds) {}

    int parts() const { return parts_; }
    float stepSeconds() const { return step_; }  // (s) of game time between recorded steps
    uint32_t steps() const { return static_cast<uint32_t>(values_.size() / channels()); }
    double duration() const { return steps() > 0 ? (steps() - 1) * double(step_) : 0; }  // (s)

    // One step: the root's pose, then the parts' in order. Poses are quantised as they come in.
    void record(const PartPose& root, const PartPose* parts);
    void clear() { values_.clear(); }

    // The poses at `seconds` from the start, between the recorded steps (held at either end).
    // `out` gets 1 + parts() poses. False when nothing is recorded.
    bool sample(double seconds, std::vector<PartPose>& out) const;

    std::vector<uint8_t> encode() const;
    // Null with `why` set when the blob is not a trajectory this build reads, or holds impossible poses.
    static std::optional<RideTrajectory> decode(const std::vector<uint8_t>& blob, std::string& why);

private:
    int channels() const { return 7 * (1 + parts_); }
    PartPose poseAt(uint32_t step, int index) const;

    int parts_ = 0;
    float step_ = 0.02f;
    std::vector<int32_t> values_;  // steps * channels: x, y, z in mm, then qw, qx, qy, qz * 32767
};

}  // namespace game
