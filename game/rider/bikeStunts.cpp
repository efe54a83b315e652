#include "game/rider/bikeStunts.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "game/DeviceClass.h"
#include "game/SceneNames.h"
#include "game/bike/BikeController.h"
#include "game/bike/camSwitcher.h"
#include "game/gameplay/ZLT_GameController.h"

namespace game {

namespace {
constexpr float kRestingFieldOfView = 60;  // (degrees) what the chase camera returns towards
constexpr float kMaxTurn = 360;            // (degrees) a spin never turns beyond one full turn per axis

// The authored turn, each axis held to one full turn either way.
engine::Vec3 heldToOneTurn(const engine::Vec3& angles) {
    return glm::clamp(angles, engine::Vec3(-kMaxTurn), engine::Vec3(kMaxTurn));
}
}  // namespace

void bikeStunts::start() {
    bikeCamera = object().scene()->findObjectOfType<camSwitcher>();
    if (engine::SceneObject* hub = engine::App::current().find(names::kGameScenario))
        controls = hub->getComponent<controlHub>();
}

void bikeStunts::update() {
    // The bike rights itself where it is; a spin still running would turn it on from there, and a
    // slow-motion roll would keep the slow motion and the side camera after it.
    if (open_ > 0 && controls && controls->restartBike) EndStunts();
}

// ---- the three stunts ------------------------------------------------------------------------

void bikeStunts::DO_Stunt_1(float time) {
    ++open_;
    setTweenMode(updateType);
    Set_Field_Of_View(fieldOfView);
    startCoroutine(Stunt_1(time));
}

engine::Sequence bikeStunts::Stunt_1(float time) {
    co_await engine::WaitForSeconds{time};
    PlayAudioShot();
    setCameraAngle(true);
    setDriveControl(false);
    spin(rotationAngleStunt_1, duration, &bikeStunts::endStunt1Or3);
}

void bikeStunts::DO_STUNT_2(float time) {
    ++open_;
    ++slowMotionOpen_;
    setTweenMode(updateType);
    Set_Field_Of_View(fieldOfView2);
    startCoroutine(Stunt_2(time));
}

engine::Sequence bikeStunts::Stunt_2(float time) {
    co_await engine::WaitForSeconds{time};
    // The slow-motion stunt keeps the rider in control through the spin.
    spin(rotationAngleStunt_2, duration_2, &bikeStunts::endStunt2);
    PlayAudioShot();
}

void bikeStunts::endStunt1Or3() {
    open_ = std::max(open_ - 1, 0);
    SetCamera();
}

void bikeStunts::endStunt2() {
    open_ = std::max(open_ - 1, 0);
    slowMotionOpen_ = std::max(slowMotionOpen_ - 1, 0);
    SetCamera();
    ResetTimeScale();
}

void bikeStunts::DO_STUNT_3(float time) {
    ++open_;
    startCoroutine(Stunt_3(time));
}

engine::Sequence bikeStunts::Stunt_3(float time) {
    setTweenMode(updateType);
    Set_Field_Of_View(fieldOfView3);
    co_await engine::WaitForSeconds{time};
    PlayAudioShot();
    setCameraAngle(true);
    setDriveControl(false);
    spin(rotationAngleStunt_3, duration_3, &bikeStunts::endStunt1Or3);
    PlayAudioShot();  // usually still sounding from the first shot, and then ignored
}

void bikeStunts::spin(const engine::Vec3& angles, float seconds, void (bikeStunts::*done)()) {
    // The tween takes the package's default mode now, which the stunt has just set. It turns
    // through the angles as authored, up to a full turn: along the shortest arc a 360-degree spin
    // or flip ends where it began and never turns at all, and anything past 180 turns the short
    // way back.
    engine::Ref<bikeStunts> self(this);
    engine::tween::rotateBy(transform(), heldToOneTurn(angles), seconds)
        .setMode(engine::tween::RotateMode::FastBeyond360)
        .setLoops(1)
        .onComplete([self, done] {
            if (bikeStunts* s = self.get()) (s->*done)();
        });
}

// ---- camera, sound and restore ---------------------------------------------------------------

void bikeStunts::Set_Field_Of_View(float value) {
    camSwitcher* cam = bikeCamera.get();
    engine::Camera* back = cam ? cam->backCamera.get() : nullptr;
    if (!back) return;
    back->fieldOfView = engine::math::lerp(back->fieldOfView, value, backCameraMoveSpeed);
}

void bikeStunts::PlayAudioShot() {
    engine::AudioSource* source = audioSource.get();
    if (!source || source->isPlaying()) return;
    if (audioClips.empty()) return;  // nothing to play is the quiet choice
    const int index = engine::Random::range(0, static_cast<int>(audioClips.size()));
    source->playOneShot(audioClips[static_cast<size_t>(index)]);
}

void bikeStunts::SetCamera() {
    setCameraAngle(false);
    setDriveControl(true);
    resetUpdate_Mode();
    Set_Field_Of_View(kRestingFieldOfView);
}

void bikeStunts::EndStunts() {
    if (open_ == 0) return;
    stopAllCoroutines();
    engine::tween::killTweensOf(transform());
    const bool slowMotion = slowMotionOpen_ > 0;
    open_ = slowMotionOpen_ = 0;
    SetCamera();
    if (slowMotion) ResetTimeScale();
}

void bikeStunts::resetUpdate_Mode() { setTweenMode(engine::tween::UpdateMode::Normal); }

void bikeStunts::ResetTimeScale() {
    // The gameplay time scale: low-end devices run the game at double speed.
    engine::Time::timeScale = isLowEndDevice() ? 2.0f : 1.0f;
}

void bikeStunts::setTweenMode(engine::tween::UpdateMode mode) {
    if (ZLT_GameController* controller = ZLT_GameController::_gameController.get()) controller->Update_Type(mode);
    else engine::tween::setDefaultUpdateMode(mode);
}

void bikeStunts::setCameraAngle(bool held) {
    if (camSwitcher* cam = bikeCamera.get()) cam->cameraAngle = held;
}

void bikeStunts::setDriveControl(bool on) {
    if (auto* drive = getComponent<BikeController>()) drive->setEnabled(on);
}

}  // namespace game
