/*
 * Turns the live bike into a puppet of a recorded trajectory. play checks that the scene and the
 * recording agree, switches off what else drives, records or senses the bike, and resolves the
 * tracked parts. From then on update advances a clock and hands it to pose, which samples the path
 * and places the root first, then the parts. parts_, anchors_ and posed_ share one index, while
 * poses_ keeps the root at 0, so part i takes pose i + 1.
 */
#include "game/records/RideReplay.h"

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/bike/BikeController.h"
#include "game/gameplay/PanelSwitch.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/RideRecorder.h"
#include "game/records/TrackedParts.h"

namespace game {

void RideReplay::play(RideTrajectory path) {
    auto* controller = object().getComponent<ZLT_GameController>();
    engine::SceneObject* bike = controller ? controller->player.get() : nullptr;
    auto* recorder = object().getComponent<RideRecorder>();
    // Every check comes before the first change, so a refused replay leaves the scene as it was.
    // The counts must match because poses are paired with parts by index alone.
    if (!bike || !recorder || path.parts() != int(recorder->trackedParts.size())) return;
    recorder->setEnabled(false);  // a replay is not a run
    setActive(controller->Game_Elements.gameInControl, false);
    setActive(controller->playerControls, false);
    if (auto* body = bike->getComponent<engine::RigidBody>()) body->setIsKinematic(true);
    // A replay passes through the gates without being a run: no trigger may see the bike.
    std::vector<engine::Collider*> colliders;
    bike->getComponentsInChildren(colliders, true);
    for (engine::Collider* c : colliders) c->setEnabled(false);
    if (auto* drive = bike->getComponent<BikeController>()) drive->setEnabled(false);
    parts_ = findTrackedParts(bike->transform(), recorder->trackedParts);
    anchors_ = trackedAnchors(parts_);
    path_ = std::move(path);
    time_ = 0;
    finished_ = false;
    // Shows the first pose at once instead of waiting for the next update.
    pose(0);
}

void RideReplay::pose(double seconds) {
    auto* controller = object().getComponent<ZLT_GameController>();
    engine::SceneObject* bike = controller ? controller->player.get() : nullptr;
    if (!bike || !path_ || !path_->sample(seconds, poses_)) return;
    // The root moves first, since a part without a tracked ancestor is placed relative to it.
    bike->transform().setPositionAndRotation(poses_[0].position, poses_[0].rotation);
    posed_.assign(parts_.size(), false);
    for (size_t i = 0; i < parts_.size() && i + 1 < poses_.size(); ++i)
        if (parts_[i]) placePart(i, bike->transform());
}

// Each pose is relative to the part's anchor, so an anchor takes its pose before the parts under it,
// whatever the order of the list.
void RideReplay::placePart(size_t i, const engine::Transform& root) {
    // A part already placed as another's anchor is not placed twice. An anchor is a strict
    // ancestor, so the recursion climbs the hierarchy and must end.
    if (posed_[i]) return;
    posed_[i] = true;
    const engine::Transform* anchor = &root;
    if (anchors_[i] >= 0) {
        placePart(size_t(anchors_[i]), root);
        // Needs no null check: trackedAnchors only names parts that were found.
        anchor = parts_[size_t(anchors_[i])];
    }
    parts_[i]->setPositionAndRotation(anchor->transformPoint(poses_[i + 1].position),
                                      anchor->rotation() * poses_[i + 1].rotation);
}

void RideReplay::update() {
    if (!path_ || finished_) return;
    time_ += engine::Time::deltaTime;
    // Past the end sample keeps returning the last pose, which is what holds the bike still during
    // holdAtEnd. With 501 steps of 0.02 s the path lasts about 10 s, so a hold of 2 s finishes at
    // about 12 s.
    pose(time_);
    if (time_ >= path_->duration() + holdAtEnd) {
        finished_ = true;
        if (quitWhenDone)
            if (engine::App* app = engine::App::currentOrNull()) app->quit();
    }
}

}  // namespace game
