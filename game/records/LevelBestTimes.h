#pragma once
// Level selection's best times: beside every unlocked level's button, the best finished run of
// that level on any bike ("Best 0:41.23"); nothing on levels never finished or still locked.
// Each button of `levelsPanel` is named by its level number and carries a "BestTime" text.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace game {

class LevelBestTimes : public engine::Behaviour {
public:
    ENGINE_TYPE(LevelBestTimes)

    engine::Ref<engine::SceneObject> levelsPanel;

    template <class V> void reflect(V& v) {
        v.field("levelsPanel", levelsPanel);
        v.property("shown", &LevelBestTimes::shown);
    }

    void start() override;
    int shown() const { return shown_; }  // buttons showing a time

private:
    int shown_ = 0;
};

}  // namespace game
