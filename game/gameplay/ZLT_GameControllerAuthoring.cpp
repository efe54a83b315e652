// What the gameplay scene must hold for every level to start whole and be finishable: checked when
// the scene is loaded (and by `motostunt inspect`), so a broken level never starts half-built.
#include <fmt/format.h>

#include <algorithm>

#include "engine/core/AuthoringCheck.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/level_objects/checkPoint.h"

namespace game {

namespace {

bool isUnder(const engine::SceneObject& o, const engine::SceneObject& root) {
    return &o == &root || o.transform().isChildOf(root.transform());
}

// The checkpoint trigger that an objective's finish point carries, itself or below.
const checkPoint* triggerOf(const engine::SceneObject& finishPoint) {
    std::vector<checkPoint*> found;
    finishPoint.getComponentsInChildren<checkPoint>(found, true);
    return found.empty() ? nullptr : found.front();
}

}  // namespace

void ZLT_GameController::checkAuthoring(engine::AuthoringReport& report) const {
    if (!report.wholeScene()) return;
    if (static_cast<int>(Levels.size()) < PlayableLevels)
        report.error("Levels", fmt::format("{} level records for {} playable levels", Levels.size(), PlayableLevels));
    if (allPlayers.empty()) report.error("allPlayers", "no bike template to spawn");
    for (size_t i = 0; i < allPlayers.size(); ++i)
        if (!allPlayers[i]) report.error(fmt::format("allPlayers.{}", i), "empty bike template");
    if (!bikeCamera) report.error("bikeCamera", "no chase camera to hand the bike");
    for (size_t i = 0; i < Levels.size(); ++i) checkLevel(static_cast<int>(i), report);
}

void ZLT_GameController::checkLevel(int index, engine::AuthoringReport& report) const {
    const Level_Data& L = Levels[static_cast<size_t>(index)];
    // A level not played, left unbuilt: its objects would have been destroyed unseen.
    if (report.leftOut(&L.LevelObject)) return;
    const int number = index + 1;
    const std::string at = fmt::format("Levels.{}", index);
    const engine::SceneObject* root = L.LevelObject.get();
    if (!root) report.error(at + ".LevelObject", fmt::format("level {} has no root object", number));
    // The roots of the levels not played are destroyed at set-up: whatever they hold goes with them.
    if (root && isUnder(object(), *root))
        report.error(at + ".LevelObject", fmt::format("{} holds the controller itself", root->path()));
    for (int j = 0; j < index && root; ++j)
        if (Levels[static_cast<size_t>(j)].LevelObject.get() == root)
            report.error(at + ".LevelObject", fmt::format("{} is also level {}'s root", root->path(), j + 1));
    if (!L.playerSpawnPoint) report.error(at + ".playerSpawnPoint", fmt::format("level {} has no spawn point", number));
    for (size_t k = 0; k < L.Items.size(); ++k) {
        if (!L.Items[k].Item) report.error(fmt::format("{}.Items.{}.Item", at, k), "no object to place");
        if (!L.Items[k].SpawnPoint) report.error(fmt::format("{}.Items.{}.SpawnPoint", at, k), "no place to put it");
    }
    if (L.isTimeBased && L.Minutes * 60 + L.Seconds <= 0)
        report.error(at + ".Seconds",
                     fmt::format("level {} is timed but its limit is {} s: it would be lost at once", number,
                                 L.Minutes * 60 + L.Seconds));
    if (L.GiveReward && L.coinsReward < 0)
        report.error(at + ".coinsReward", fmt::format("a reward of {} coins takes coins away", L.coinsReward));

    // The chain: objective k's finish point carries a checkpoint, the last one a finish point, and
    // no other checkpoint of the level exists (each one passed moves the chain on by one).
    const size_t n = L.Objectives.size();
    std::vector<const checkPoint*> chain;
    for (size_t k = 0; k < n; ++k) {
        const std::string field = fmt::format("{}.Objectives.{}.FinishPoint", at, k);
        const engine::SceneObject* fp = L.Objectives[k].FinishPoint.get();
        if (!fp) {
            report.error(field, fmt::format("objective {} of level {} has no finish point: the chain stops there", k + 1,
                                            number));
            continue;
        }
        if (fp == root) {
            report.error(field, fmt::format("{} is the level's root: switching the gate off would switch the level off",
                                            fp->path()));
            continue;
        }
        if (root && !isUnder(*fp, *root)) {
            report.error(field, fmt::format("{} is not under the level's root {}", fp->path(), root->path()));
            continue;
        }
        for (size_t j = 0; j < k; ++j)
            if (L.Objectives[j].FinishPoint.get() == fp)
                report.error(field, fmt::format("{} is also objective {}'s finish point", fp->path(), j + 1));
        const checkPoint* cp = triggerOf(*fp);
        if (!cp) {
            report.error(field, fmt::format("{} has no checkPoint: the rider cannot pass it", fp->path()));
            continue;
        }
        chain.push_back(cp);
        const bool last = k + 1 == n;
        if (last && !cp->finishPoint)
            report.error(field, fmt::format("{}, the last objective, is not a finish point: the bike is never stopped",
                                            cp->object().path()));
        if (!last && cp->finishPoint)
            report.error(field, fmt::format("{} is a finish point before the last objective: the ride would end there",
                                            cp->object().path()));
    }
    if (!root) return;
    std::vector<checkPoint*> all;
    root->getComponentsInChildren<checkPoint>(all, true);
    for (const checkPoint* cp : all)
        if (std::find(chain.begin(), chain.end(), cp) == chain.end())
            report.error(at + ".Objectives",
                         fmt::format("{} has {} objectives, and {} is none of their finish points: passing it would "
                                     "move the chain on out of step",
                                     root->path(), n, cp->object().path()));
}

}  // namespace game
