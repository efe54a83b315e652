#pragma once
// Times, records and ghosts a level run. It sits beside the gameplay controller, which tells it
// when the run starts (the start control) and when it is won; everything else it watches:
//   - every checkpoint passed while the run goes is a split, shown on the HUD for two seconds
//     beside the difference to the best run at that checkpoint;
//   - the run's time stops when the player loses control at the finish;
//   - the bike's pose (and its wheels', steering's, swing arm's and rider's) is kept every
//     fixed step; a won run is stored with it, and becomes the ghost when it is the new best;
//   - while the level has a best run, a translucent, shadowless, collider-free copy of the bike
//     follows that run's path in step with this run's clock (unless the "Ghost" preference is 0).
// A run that is lost, restarted or left records nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/records/RideTrajectory.h"
#include "platform/records/RecordsStore.h"

namespace game {

class ZLT_GameController;

class RideRecorder : public engine::Behaviour {
public:
    ENGINE_TYPE(RideRecorder)

    // ---- authored ----
    engine::Ref<engine::Text> splitText;       // HUD line: split and difference, for two seconds
    engine::Ref<engine::Text> timeText;        // result panel: this run's time
    engine::Ref<engine::Text> bestText;        // result panel: the best time
    engine::Ref<engine::SceneObject> newBest;  // result panel: shown when this run is the new best
    float splitSeconds = 2;                    // (s, real) how long a split stays
    float ghostOpacity = 0.35f;
    // Parts of the bike whose local pose is kept, as paths from the bike's root.
    std::vector<std::string> trackedParts{"coll_front_wheel/FrontWheel",
                                          "coll_rear_wheel/RearWheel",
                                          "SteeringWheel",
                                          "SteeringWheel/ForkLower",
                                          "RearPendulumn",
                                          "Rider"};

    template <class V> void reflect(V& v) {
        v.field("splitText", splitText);
        v.field("timeText", timeText);
        v.field("bestText", bestText);
        v.field("newBest", newBest);
        v.field("splitSeconds", splitSeconds);
        v.field("ghostOpacity", ghostOpacity);
        v.field("trackedParts", trackedParts);
        v.property("recording", &RideRecorder::recording);
        v.property("runTime", &RideRecorder::runTime);
        v.property("hasBest", &RideRecorder::hasBest);
        v.property("bestTime", &RideRecorder::bestTime);
        v.property("isNewBest", &RideRecorder::isNewBest);
        v.property("splitCount", &RideRecorder::splitCount);
        v.property("ghostShown", &RideRecorder::ghostShown);
        v.method("flushRecords", &RideRecorder::flushRecords);
        v.method("replayBest", &RideRecorder::replayBest);
    }

    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onDestroy() override;

    // Called by the gameplay controller.
    void runStarted();
    void runWon();

    // Read-outs.
    bool recording() const { return recording_; }
    double runTime() const { return runTime_; }  // (s) of this run so far, or its final time
    bool hasBest() const { return best_.has_value(); }
    double bestTime() const { return best_ ? best_->run.totalSeconds : 0; }
    bool isNewBest() const { return newBest_; }
    int splitCount() const { return int(splits_.size()); }
    bool ghostShown() const;
    const RideTrajectory& trajectory() const { return path_; }
    bool flushRecords();  // waits for queued writes (scenarios, tests)
    // Plays the best run back on the bike instead of riding (the replay command, scenarios).
    bool replayBest();

    // "m:ss.cc": 83.456 s -> "1:23.46".
    static std::string FormatTime(double seconds);
    // "+1.23" / "−0.45" (a true minus sign): how far behind (+) or ahead (−) of the best.
    static std::string FormatDelta(double seconds);

    // The store of the data folder, opened on first use and kept for the rest of the run.
    static platform::RecordsStore* store();
    static void closeStore();  // tests: the next store() opens the current data folder afresh

private:
    ZLT_GameController* controller() const;
    engine::SceneObject* bike() const;
    void recordPose();
    void noteSplit(double at);
    void buildGhost();
    void placeGhost(double seconds);

    bool recording_ = false, finished_ = false, newBest_ = false;
    double runTime_ = 0;
    int lastFinishCount_ = 0;
    std::vector<double> splits_;
    RideTrajectory path_;
    std::vector<engine::Transform*> parts_;  // of the live bike, by trackedParts; null when missing
    std::vector<int> anchors_;               // per part: the tracked part it is kept relative to, -1: the root
    std::vector<PartPose> scratch_;          // the live parts' poses of one step
    std::vector<PartPose> ghostPoses_;       // the ghost's poses of one frame
    engine::Ref<ZLT_GameController> controller_;

    std::optional<platform::BestRun> best_;
    std::optional<RideTrajectory> bestPath_;
    std::vector<double> bestSplits_;

    engine::Ref<engine::SceneObject> ghost_;
    std::vector<engine::Transform*> ghostParts_;  // 0: root, then one per tracked part
    std::vector<engine::MeshRenderer*> ghostRenderers_;
    double splitShownUntil_ = -1;  // (s, unscaled clock)
};

}  // namespace game
