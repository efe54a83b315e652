#include "game/records/RideRecorder.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/core/App.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/records/RideReplay.h"
#include "game/records/TrackedParts.h"
#include "game/state/GameManager.h"

namespace game {
namespace {

std::unique_ptr<platform::RecordsStore> openStore;
std::filesystem::path openStorePath;

const engine::Color kAhead{0.35f, 0.9f, 0.45f, 1};
const engine::Color kBehind{1.0f, 0.38f, 0.32f, 1};
const engine::Color kNeutral{1, 1, 1, 1};
constexpr float kGhostFadeNear = 1.5f;  // (m) from the player's bike: invisible closer than this
constexpr float kGhostFadeFar = 5.0f;   // (m) fully there from here on

}  // namespace

platform::RecordsStore* RideRecorder::store() {
    const auto file = engine::dataPath(platform::RecordsStore::kFileName);
    if (!file) return nullptr;
    if (!openStore || openStorePath != *file) {
        openStore.reset();
        openStore = platform::RecordsStore::open(*file);
        openStorePath = *file;
    }
    return openStore.get();
}

void RideRecorder::closeStore() {
    openStore.reset();
    openStorePath.clear();
}

std::string RideRecorder::FormatTime(double seconds) {
    const long centis = std::lround(std::max(seconds, 0.0) * 100);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", centis / 6000, (centis / 100) % 60, centis % 100);
    return text;
}

std::string RideRecorder::FormatDelta(double seconds) {
    const long centis = std::lround(std::abs(seconds) * 100);
    char text[32];
    // U+2212 MINUS SIGN: the sign, not only the colour, tells ahead from behind.
    std::snprintf(text, sizeof text, "%s%ld.%02ld", seconds < 0 && centis > 0 ? "\u2212" : "+", centis / 100,
                  centis % 100);
    return text;
}

ZLT_GameController* RideRecorder::controller() const { return controller_.get(); }

engine::SceneObject* RideRecorder::bike() const {
    ZLT_GameController* c = controller();
    return c ? c->player.get() : nullptr;
}

void RideRecorder::start() {
    controller_ = object().getComponent<ZLT_GameController>();
    const GameManager& gm = GameManager::Instance();
    std::optional<platform::BestRun> ghostRun;
    // Without a records file there is no best run to race and none imported: the first finished
    // run makes the file, not every level start (opening makes the schema and a writer thread).
    const auto file = engine::dataPath(platform::RecordsStore::kFileName);
    std::error_code ec;
    const bool kept = file && ((openStore && openStorePath == *file) || std::filesystem::exists(*file, ec));
    if (platform::RecordsStore* s = kept ? store() : nullptr) {
        best_ = s->best(gm.CurrentLevel, gm.CurrentPlayer);
        // A replay imported from another player is raced in place of our own best.
        ghostRun = s->imported(gm.CurrentLevel, gm.CurrentPlayer);
        if (!ghostRun) ghostRun = best_;
    }
    if (best_) bestSplits_ = best_->run.splits;
    if (ghostRun && !ghostRun->path.empty()) {
        std::string why;
        bestPath_ = RideTrajectory::decode(ghostRun->path, why);
        if (!bestPath_) engine::log::warning("The ghost's path cannot be read ({}); no ghost", why);
    }
    if (engine::Text* t = splitText.get()) t->object().setActive(false);
    if (engine::SceneObject* o = newBest.get()) o->setActive(false);
}

void RideRecorder::runStarted() {
    engine::SceneObject* b = bike();
    if (!b || recording_ || finished_) return;
    recording_ = true;
    runTime_ = 0;
    splits_.clear();
    if (ZLT_GameController* c = controller()) lastFinishCount_ = c->finishCount();
    parts_ = findTrackedParts(b->transform(), trackedParts);
    anchors_ = trackedAnchors(parts_);
    scratch_.resize(parts_.size());
    path_ = RideTrajectory(int(parts_.size()), engine::Time::fixedDeltaTime);
    recordPose();
    if (bestPath_ && bestPath_->parts() == int(parts_.size()) && engine::Preferences::getInt("Ghost", 1) != 0)
        buildGhost();
}

void RideRecorder::recordPose() {
    engine::SceneObject* b = bike();
    if (!b) return;
    const engine::Transform& t = b->transform();
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (!parts_[i]) {
            scratch_[i] = PartPose{};
            continue;
        }
        const engine::Transform& anchor = anchors_[i] >= 0 ? *parts_[size_t(anchors_[i])] : t;
        scratch_[i] = {anchor.inverseTransformPoint(parts_[i]->position()),
                       glm::inverse(anchor.rotation()) * parts_[i]->rotation()};
    }
    path_.record({t.position(), t.rotation()}, scratch_.data());
}

void RideRecorder::fixedUpdate() {
    if (!recording_) return;
    runTime_ += engine::Time::fixedDeltaTime;
    recordPose();
    if (ZLT_GameController* c = controller(); c && c->finishCount() > lastFinishCount_) {
        lastFinishCount_ = c->finishCount();
        noteSplit(runTime_);
    }
    // The finish takes the bike from the player: that is the end of the run's clock.
    if (GameManager::Instance().gameComplete) {
        recording_ = false;
        finished_ = true;
    }
}

void RideRecorder::noteSplit(double at) {
    splits_.push_back(at);
    engine::Text* t = splitText.get();
    if (!t) return;
    const size_t i = splits_.size() - 1;
    std::string line = FormatTime(at);
    t->color = kNeutral;
    if (i < bestSplits_.size()) {
        const double delta = at - bestSplits_[i];
        line += "   " + FormatDelta(delta);
        t->color = delta <= 0 ? kAhead : kBehind;
    }
    t->text = line;
    t->object().setActive(true);
    splitShownUntil_ = engine::Time::unscaledTime + splitSeconds;
}

void RideRecorder::runWon() {
    if (recording_) {  // won without the finish taking control (a scripted win)
        recording_ = false;
        finished_ = true;
    }
    if (!finished_) return;
    finished_ = false;  // one record per run
    const GameManager& gm = GameManager::Instance();
    newBest_ = !best_ || runTime_ < best_->run.totalSeconds;
    if (engine::Text* t = timeText.get()) t->text = FormatTime(runTime_);
    if (engine::Text* t = bestText.get()) t->text = FormatTime(newBest_ ? runTime_ : best_->run.totalSeconds);
    if (engine::SceneObject* o = newBest.get()) o->setActive(newBest_);
    platform::RecordsStore* s = store();
    if (!s) return;
    platform::RunRecord run;
    run.level = gm.CurrentLevel;
    run.bike = gm.CurrentPlayer;
    run.totalSeconds = runTime_;
    run.splits = splits_;
    s->addRun(std::move(run), path_.encode());
}

bool RideRecorder::flushRecords() {
    platform::RecordsStore* s = openStore.get();
    if (!s) return false;
    const bool ok = s->flush();
    for (const std::string& w : s->takeWarnings()) engine::log::warning("{}", w);
    return ok;
}

bool RideRecorder::replayBest() {
    if (!best_ || best_->path.empty()) return false;
    std::string why;
    auto path = RideTrajectory::decode(best_->path, why);
    if (!path) return false;
    auto* replay = object().getComponent<RideReplay>();
    if (!replay) replay = &object().addComponent<RideReplay>();
    replay->play(std::move(*path));
    return replay->playing();
}

// The ghost: every mesh of the live bike copied into a tree of plain objects (no bodies, no
// colliders, no behaviours), translucent and shadowless, grouped under the tracked parts so the
// recorded local poses move the wheels, steering and rider as they moved in the best run.
void RideRecorder::buildGhost() {
    engine::SceneObject* b = bike();
    if (!b) return;
    engine::Scene& scene = *b->scene();
    engine::SceneObject& root = scene.createObject("Ghost");
    ghost_ = &root;
    ghostParts_.assign(1 + parts_.size(), nullptr);
    ghostParts_[0] = &root.transform();
    // Parents before children: a part's ghost hangs under its anchor's ghost.
    std::function<engine::Transform*(size_t)> ghostOf = [&](size_t i) -> engine::Transform* {
        if (!ghostParts_[i + 1]) {
            engine::Transform* parent = anchors_[i] >= 0 ? ghostOf(size_t(anchors_[i])) : ghostParts_[0];
            ghostParts_[i + 1] = &scene.createObject("GhostPart" + std::to_string(i), parent).transform();
        }
        return ghostParts_[i + 1];
    };
    for (size_t i = 0; i < parts_.size(); ++i) ghostOf(i);
    // Each renderer hangs under the ghost of its nearest tracked ancestor, at its pose relative to it.
    std::vector<engine::MeshRenderer*> renderers;
    b->getComponentsInChildren(renderers);
    for (engine::MeshRenderer* renderer : renderers) {
        engine::SceneObject& o = renderer->object();
        const auto* filter = o.getComponent<engine::MeshFilter>();
        if (!filter || !renderer->enabled()) continue;
        size_t owner = 0;
        const engine::Transform* anchor = &b->transform();
        for (size_t j = 0; j < parts_.size(); ++j)
            if (parts_[j] && (&o.transform() == parts_[j] || o.transform().isChildOf(*parts_[j])) &&
                (owner == 0 || parts_[j]->isChildOf(*anchor))) {
                owner = j + 1;
                anchor = parts_[j];
            }
        engine::SceneObject& copy = scene.createObject(o.name, ghostParts_[owner]);
        copy.transform().setLocalPosition(anchor->inverseTransformPoint(o.transform().position()));
        copy.transform().setLocalRotation(glm::inverse(anchor->rotation()) * o.transform().rotation());
        copy.transform().setLocalScale(o.transform().lossyScale() / anchor->lossyScale());
        auto& f = copy.addComponent<engine::MeshFilter>();
        f.copyShapeFrom(*filter);
        auto& r = copy.addComponent<engine::MeshRenderer>();
        r.material = renderer->material;
        r.material.color.a = std::min(r.material.color.a, ghostOpacity);
        r.castShadows = false;
        ghostRenderers_.push_back(&r);
    }
    placeGhost(0);
}

void RideRecorder::placeGhost(double seconds) {
    engine::SceneObject* g = ghost_.get();
    if (!g || !bestPath_) return;
    std::vector<PartPose>& poses = ghostPoses_;
    if (!bestPath_->sample(seconds, poses)) return;
    ghostParts_[0]->setPositionAndRotation(poses[0].position, poses[0].rotation);
    for (size_t i = 1; i < ghostParts_.size() && i < poses.size(); ++i) {
        // Recorded local poses: a nested part's is relative to its tracked parent, as on the bike.
        ghostParts_[i]->setLocalRotation(poses[i].rotation);
        ghostParts_[i]->setLocalPosition(poses[i].position);
    }
}

void RideRecorder::lateUpdate() {
    if (openStore)
        for (const std::string& w : openStore->takeWarnings()) engine::log::warning("{}", w);
    if (splitShownUntil_ >= 0 && engine::Time::unscaledTime >= splitShownUntil_) {
        splitShownUntil_ = -1;
        if (engine::Text* t = splitText.get()) t->object().setActive(false);
    }
    if (!ghost_.get()) return;
    // Between fixed steps the clock runs on by the frame's share of the next step.
    const double ahead =
        recording_ ? std::clamp(engine::Time::time - engine::Time::fixedTime, 0.0, double(engine::Time::fixedDeltaTime))
                   : 0;
    placeGhost(runTime_ + ahead);
    // Right on top of the player the ghost would hide the bike being ridden: it fades out there.
    if (engine::SceneObject* b = bike()) {
        const float d = glm::length(ghostParts_[0]->position() - b->transform().position());
        const float alpha =
            ghostOpacity * std::clamp((d - kGhostFadeNear) / (kGhostFadeFar - kGhostFadeNear), 0.0f, 1.0f);
        for (engine::MeshRenderer* r : ghostRenderers_) r->material.color.a = alpha;
    }
}

bool RideRecorder::ghostShown() const {
    const engine::SceneObject* g = ghost_.get();
    return g && g->activeInHierarchy();
}

// Leaving the level waits for its record to be written and closes the database, so nothing is
// left writing into a data folder that may be gone by the next scene (or the end of a test).
void RideRecorder::onDestroy() {
    if (engine::SceneObject* g = ghost_.get())
        if (engine::Scene* s = g->scene()) s->destroy(*g);
    flushRecords();
    closeStore();
}

}  // namespace game
