#pragma once
// The scripted stunt spins on the bike's root object. A stunt ramp pushes the bike and then asks
// for one of three stunts: the camera's field of view moves at once, and after a short scaled
// wait the whole bike turns through an authored rotation as a tween. Stunts 1 and 3 take the
// drive control away while they spin (stunt 2 leaves it with the rider); each finished spin
// hands the camera and the control back, and stunt 2 also ends the slow motion its ramp started.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"
#include "game/bike/camSwitcher.h"
#include "game/bike/controlHub.h"

namespace game {

class bikeStunts : public engine::Behaviour {
public:
    ENGINE_TYPE(bikeStunts)

    // (degrees) Euler turn relative to the pose at spin start; each axis turns at most one full
    // turn either way (360 is a whole spin or flip, more is held to 360).
    engine::Vec3 rotationAngleStunt_1{0.0f};
    float duration = 1.0f;                    // (s) length of the stunt 1 spin
    float fieldOfView = 60.0f;                // (degrees) aimed at during stunt 1

private:
    engine::Ref<camSwitcher> bikeCamera;  // the chase camera, found at start
    engine::Ref<controlHub> controls;     // the rider's controls, found at start (none in a bare bike)

public:
    engine::Vec3 rotationAngleStunt_2{0.0f};                     // (degrees)
    float duration_2 = 1.0f;                                     // (s)
    float fieldOfView2 = 60.0f;                                  // (degrees)
    engine::Vec3 rotationAngleStunt_3{0.0f};                     // (degrees)
    float duration_3 = 1.0f;                                     // (s)
    float fieldOfView3 = 60.0f;                                  // (degrees)
    std::vector<std::shared_ptr<engine::AudioClip>> audioClips;  // one picked at random per shot
    engine::Ref<engine::AudioSource> audioSource;
    engine::tween::UpdateMode updateType = engine::tween::UpdateMode::Normal;  // tween mode while a stunt runs
    float backCameraMoveSpeed = 0.5f;  // blend factor (0 .. 1) of each field-of-view change

    void start() override;
    // A restart asked by the rider (R) ends a stunt under way as a put-back does.
    void update() override;

    void DO_Stunt_1(float time);
    void DO_STUNT_2(float time);
    void DO_STUNT_3(float time);
    // The timed sequences behind the three operations; `time` is the scaled wait before the spin.
    engine::Sequence Stunt_1(float time);
    engine::Sequence Stunt_2(float time);
    engine::Sequence Stunt_3(float time);

    void Set_Field_Of_View(float value);
    void PlayAudioShot();
    void SetCamera();
    void resetUpdate_Mode();
    void ResetTimeScale();
    // A put-back (a fall, the watchdog) ends every stunt under way: waits are dropped, spins stop
    // where they are, and the camera, the drive control, the update mode and, after a slow-motion
    // stunt, the time scale are handed back. Otherwise a spin went on turning the bike where it had
    // been put, and ended on the pose it had left the ramp with.
    void EndStunts();

    camSwitcher* camera() const { return bikeCamera.get(); }
    bool stuntUnderWay() const { return open_ > 0; }

    template <class V> void reflect(V& v) {
        v.field("rotationAngleStunt_1", rotationAngleStunt_1);
        v.field("duration", duration);
        v.field("fieldOfView", fieldOfView);
        v.field("rotationAngleStunt_2", rotationAngleStunt_2);
        v.field("duration_2", duration_2);
        v.field("fieldOfView2", fieldOfView2);
        v.field("rotationAngleStunt_3", rotationAngleStunt_3);
        v.field("duration_3", duration_3);
        v.field("fieldOfView3", fieldOfView3);
        v.field("audioClips", audioClips);
        v.field("audioSource", audioSource);
        v.field("updateType", updateType);
        v.field("backCameraMoveSpeed", backCameraMoveSpeed);
        v.method("DO_Stunt_1", &bikeStunts::DO_Stunt_1);
        v.method("DO_STUNT_2", &bikeStunts::DO_STUNT_2);
        v.method("DO_STUNT_3", &bikeStunts::DO_STUNT_3);
        v.method("Set_Field_Of_View", &bikeStunts::Set_Field_Of_View);
        v.method("PlayAudioShot", &bikeStunts::PlayAudioShot);
        v.method("SetCamera", &bikeStunts::SetCamera);
        v.method("resetUpdate_Mode", &bikeStunts::resetUpdate_Mode);
        v.method("ResetTimeScale", &bikeStunts::ResetTimeScale);
        v.method("EndStunts", &bikeStunts::EndStunts);
        v.property("stuntUnderWay", &bikeStunts::stuntUnderWay);
    }

private:
    // The gameplay controller owns the package's default mode; without one (a bike on its own in
    // a test scene) the package is told directly.
    void setTweenMode(engine::tween::UpdateMode mode);
    void setCameraAngle(bool held);
    void setDriveControl(bool on);
    // Turns the bike by `angles` over `seconds`; `done` runs when the turn completes.
    void spin(const engine::Vec3& angles, float seconds, void (bikeStunts::*done)());
    void endStunt1Or3();
    void endStunt2();

    int open_ = 0;          // stunts started and not yet ended
    int slowMotionOpen_ = 0;  // of them, slow-motion ones (stunt 2)
};

}  // namespace game
