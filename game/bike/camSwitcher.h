#pragma once
// The chase camera. After all frame updates it puts the back camera behind the bike along the
// bike's smoothed heading at a smoothed height, looking down by height × 10 degrees, rolled by a
// tenth of the bike's lean, and breathes its field of view with the throttle. While cameraAngle
// is set (stunts) the heading, pitch and roll of the last free frame are held.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/bike/controlHub.h"

namespace game {

class camSwitcher : public engine::Behaviour {
public:
    ENGINE_TYPE(camSwitcher)

    engine::Ref<engine::Camera> backCamera;         // the only camera shown
    engine::Ref<engine::Camera> aroundCamera;       // kept off
    engine::Ref<engine::SceneObject> cameraTarget;  // the bike's root

private:
    engine::Ref<engine::Camera> currentCamera;

public:
    float dist = 3.0f;    // (m) horizontal follow distance
    float height = 1.0f;  // (m) above the bike's origin; also sets the look-down angle

private:
    // Orbit settings and state: carried, never used.
    float distance = 3.0f;
    float xSpeed = 10.0f, ySpeed = 10.0f;
    float yMinLimit = -90.0f, yMaxLimit = 90.0f;
    float distanceMin = 2.0f, distanceMax = 10.0f;
    float x = 0.0f, y = 0.0f;
    float smoothTime = 0.2f;
    float xSmooth = 0.0f, ySmooth = 0.0f, xVelocity = 0.0f, yVelocity = 0.0f;

    float currentTargetAngle = 0.0f;  // (degrees) camera roll
    engine::Ref<engine::SceneObject> ctrlHub;
    engine::Ref<controlHub> outsideControls;

public:
    bool cameraAngle = false;  // hold the heading (stunts)

private:
    engine::Quat tempHeight{1, 0, 0, 0};  // heading rotation of the last free frame
    float currentTempTaget = 0.0f;        // (degrees) roll of the last free frame
    float currentTempAngle = 0.0f;        // (degrees) heading of the last free frame

public:
    void start() override;
    void lateUpdate() override;

    float roll() const { return currentTargetAngle; }

    template <class V> void reflect(V& v) {
        v.field("backCamera", backCamera);
        v.field("aroundCamera", aroundCamera);
        v.field("cameraTarget", cameraTarget);
        v.field("dist", dist);
        v.field("height", height);
        v.field("cameraAngle", cameraAngle);
    }

private:
    void showBackCamera();
};

}  // namespace game
