#include "game/records/RideReplay.h"

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/bike/BikeController.h"
#include "game/gameplay/PanelSwitch.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/RideRecorder.h"

namespace game {

void RideReplay::play(RideTrajectory path) {
    auto* controller = object().getComponent<ZLT_GameController>();
    engine::SceneObject* bike = controller ? controller->player.get() : nullptr;
    auto* recorder = object().getComponent<RideRecorder>();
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
    parts_.clear();
    for (const std::string& p : recorder->trackedParts) parts_.push_back(bike->transform().find(p));
    path_ = std::move(path);
    time_ = 0;
    finished_ = false;
    pose(0);
}

void RideReplay::pose(double seconds) {
    auto* controller = object().getComponent<ZLT_GameController>();
    engine::SceneObject* bike = controller ? controller->player.get() : nullptr;
    if (!bike || !path_ || !path_->sample(seconds, poses_)) return;
    bike->transform().setPositionAndRotation(poses_[0].position, poses_[0].rotation);
    // Poses were kept relative to the nearest tracked ancestor (or the root): parents first.
    for (size_t i = 0; i < parts_.size() && i + 1 < poses_.size(); ++i) {
        engine::Transform* part = parts_[i];
        if (!part) continue;
        const engine::Transform* anchor = &bike->transform();
        for (size_t j = 0; j < parts_.size(); ++j)
            if (j != i && parts_[j] && part->isChildOf(*parts_[j]) && parts_[j]->isChildOf(*anchor)) anchor = parts_[j];
        part->setPositionAndRotation(anchor->transformPoint(poses_[i + 1].position),
                                     anchor->rotation() * poses_[i + 1].rotation);
    }
}

void RideReplay::update() {
    if (!path_ || finished_) return;
    time_ += engine::Time::deltaTime;
    pose(time_);
    if (time_ >= path_->duration() + holdAtEnd) {
        finished_ = true;
        if (quitWhenDone)
            if (engine::App* app = engine::App::currentOrNull()) app->quit();
    }
}

}  // namespace game
