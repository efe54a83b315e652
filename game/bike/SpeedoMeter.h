#pragma once
// The speed dial of the gameplay HUD. It finds the spawned bike by its name "rigid_bike", copies
// its speed on every physics step and turns the needle on every GUI pass; once the level is over
// (GameManager::gameComplete) the dial is hidden, and it comes back when the flag clears.
//
// Put it on an object that stays active (the dial's parent, say): `meterImage` is hidden as a
// whole. The dial and needle pictures are drawn here at the size they cover on screen.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SafeArea.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Sequence.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/bike/BikeController.h"
#include "game/bike/SpeedoDialArt.h"

namespace game {

class SpeedoMeter : public engine::Behaviour {
public:
    ENGINE_TYPE(SpeedoMeter)

    std::shared_ptr<engine::UiTexture> GUIDashboard;    // carried, not used
    std::shared_ptr<engine::UiTexture> dashboardArrow;  // carried, not used

private:
    float topSpeed = 0;       // (km/h) at full needle travel
    float stopAngle = 0;      // (degrees) needle at standstill
    float topSpeedAngle = 0;  // (degrees) needle at topSpeed

public:
    float speed = 0;                               // (km/h) the bike's speed as of the last physics step
    std::shared_ptr<engine::UiTexture> chronoTex;  // carried, not used

private:
    float topRPM = 0, stopRPMAngle = 0, topRPMAngle = 0;  // set, not used

public:
    float RPM = 0;                                                                // carried, not used
    float needle_width = 0, needleHeight = 0, meter_Width = 0, meter_Height = 0;  // carried, not used
    engine::Ref<BikeController> linkToBike;
    engine::Ref<engine::Image> img;               // the needle
    engine::Ref<engine::SceneObject> meterImage;  // the dial, shown or hidden as a whole

    template <class V> void reflect(V& v) {
        v.field("GUIDashboard", GUIDashboard);
        v.field("dashboardArrow", dashboardArrow);
        v.field("speed", speed);
        v.field("chronoTex", chronoTex);
        v.field("RPM", RPM);
        v.field("needle_width", needle_width);
        v.field("needleHeight", needleHeight);
        v.field("meter_Width", meter_Width);
        v.field("meter_Height", meter_Height);
        v.field("img", img);
        v.field("meterImage", meterImage);
        v.property("needleAngle", &SpeedoMeter::needleAngle);
        v.method("findCurrentBike", &SpeedoMeter::findCurrentBike);
    }

    void start() override;
    void fixedUpdate() override;
    void onGUI() override;

    void findCurrentBike();
    engine::Sequence SetSpeedometerSettings(std::string par);

    // The needle's rotation about the screen's z (degrees, counter-clockwise) for the last speed.
    float needleAngle() const;
    // Pixels the dial covers on screen now (its pictures are drawn at this size).
    int dialPixels() const;

private:
    void applySport();
    void drawPictures();

    std::shared_ptr<engine::UiTexture> dialArt_ = std::make_shared<engine::UiTexture>();
    std::shared_ptr<engine::UiTexture> needleArt_ = std::make_shared<engine::UiTexture>();
    int drawnAt_ = 0;  // (px) size the pictures were drawn at
    // What the dial's size on screen follows. Working the size out walks the UI's layout, so the
    // GUI pass does it again only when the screen, its safe area or the UI's scale changed.
    struct DialScreen {
        int width = -1, height = -1;  // (px)
        engine::SafeInsets insets;
        float uiScale = 0;
        engine::Vec2 referenceResolution{0.0f};
        float matchWidthOrHeight = 0;
        bool operator==(const DialScreen&) const = default;
    };
    DialScreen dialScreen();
    DialScreen drawnFor_;
    engine::Ref<engine::Canvas> canvas_;  // the dial's, found once
};

}  // namespace game
