#pragma once
// Plays a recorded run back on the level's own bike, with the chase camera as in the ride: the
// bike becomes kinematic with its controller off, the driving controls go, and every frame the
// bike and its tracked parts take the recorded poses. Added by `motostunt replay` (or a
// scenario) to the gameplay controller's object once the level is set up.
#include <optional>

#include "engine/core/Behaviour.h"
#include "game/records/RideTrajectory.h"

namespace game {

class RideReplay : public engine::Behaviour {
public:
    ENGINE_TYPE(RideReplay)

    float holdAtEnd = 2.0f;  // (s) the last pose stays this long before `finished` is set
    bool quitWhenDone = false;

    template <class V> void reflect(V& v) {
        v.field("holdAtEnd", holdAtEnd);
        v.field("quitWhenDone", quitWhenDone);
        v.property("playing", &RideReplay::playing);
        v.property("finished", &RideReplay::finished);
        v.property("time", &RideReplay::time);
    }

    // Starts playing `path` from its beginning; the parts are found by the recorder's part list.
    void play(RideTrajectory path);
    void update() override;

    bool playing() const { return path_.has_value() && !finished_; }
    bool finished() const { return finished_; }
    double time() const { return time_; }  // (s) into the recording

private:
    void pose(double seconds);
    void placePart(size_t i, const engine::Transform& root);
    std::optional<RideTrajectory> path_;
    std::vector<engine::Transform*> parts_;
    std::vector<int> anchors_;  // per part: the tracked part it was kept relative to, -1: the root
    std::vector<bool> posed_;
    std::vector<PartPose> poses_;
    double time_ = 0;
    bool finished_ = false;
};

}  // namespace game
