#include "game/bike/SpeedoMeter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/SceneNames.h"
#include "game/state/GameManager.h"

namespace game {

namespace {
constexpr const char* kBikeName = names::kRigidBike;  // given by the gameplay set-up

BikeController* findBike() {
    engine::SceneObject* bike = engine::App::current().find(kBikeName);
    return bike ? bike->getComponent<BikeController>() : nullptr;
}
}  // namespace

void SpeedoMeter::start() {
    linkToBike = findBike();
    applySport();  // the dial reads right even before a bike turns up
    findCurrentBike();
    drawPictures();
}

void SpeedoMeter::findCurrentBike() {
    if (engine::App::current().find(kBikeName)) startCoroutine(SetSpeedometerSettings("sport"));
}

void SpeedoMeter::applySport() {
    topSpeed = 210;
    stopAngle = -215;
    topSpeedAngle = 0;
    topRPM = 12000;
    stopRPMAngle = -200;
    topRPMAngle = 0;
}

engine::Sequence SpeedoMeter::SetSpeedometerSettings(std::string par) {
    if (par != "sport") co_return;
    applySport();
    co_await engine::WaitForSeconds{0.5f};
    linkToBike = findBike();
}

void SpeedoMeter::fixedUpdate() {
    // A bike spawned after the dial (or one that was replaced) is picked up here.
    if (!linkToBike) linkToBike = findBike();
    if (const BikeController* bike = linkToBike.get()) speed = bike->bikeSpeed;
}

float SpeedoMeter::needleAngle() const {
    // NaN or infinite speeds would spin the needle anywhere: they read as standing still / flat out.
    float f = topSpeed > 0 ? speed / topSpeed : 0.0f;
    if (std::isnan(f)) f = 0;
    const float a = engine::math::lerp(stopAngle, topSpeedAngle, std::clamp(f, 0.0f, 1.0f));
    return -a;
}

int SpeedoMeter::dialPixels() const {
    engine::SceneObject* dial = meterImage.get();
    auto* rect = dial ? dial->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) return 0;
    const engine::Canvas* canvas = dial->getComponentInParent<engine::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const engine::Rect r = rect->rect();
    return static_cast<int>(std::lround(std::min(r.width, r.height) * scale));
}

SpeedoMeter::DialScreen SpeedoMeter::dialScreen() {
    if (!canvas_)
        if (engine::SceneObject* dial = meterImage.get()) canvas_ = dial->getComponentInParent<engine::Canvas>();
    DialScreen s{engine::Screen::width, engine::Screen::height, engine::Screen::safeInsets(), engine::Canvas::uiScale};
    if (const engine::Canvas* c = canvas_.get()) {
        s.referenceResolution = c->referenceResolution;
        s.matchWidthOrHeight = c->matchWidthOrHeight;
    }
    return s;
}

void SpeedoMeter::drawPictures() {
    const int px = dialPixels();
    if (px > 0) drawnFor_ = dialScreen();
    if (px <= 0 || px == drawnAt_) return;
    drawnAt_ = px;
    speedoArt::DialLayout layout;
    layout.topSpeed = topSpeed;
    layout.sweepDegrees = topSpeedAngle - stopAngle;
    // Painted when first drawn: the dial's face and its font atlas cost a headless run ~5 ms for
    // nothing. The size holds at once, for layout and for readers of the pictures.
    for (auto* art : {dialArt_.get(), needleArt_.get()}) art->width = art->height = speedoArt::pictureSize(px);
    dialArt_->paint = [layout](engine::UiTexture& t) { speedoArt::drawDial(t, t.width, layout); };
    needleArt_->paint = [layout](engine::UiTexture& t) { speedoArt::drawNeedle(t, t.width, layout); };
    if (auto* face = meterImage.get() ? meterImage->getComponent<engine::Image>() : nullptr) face->texture = dialArt_;
    if (engine::Image* needle = img.get()) needle->texture = needleArt_;
}

void SpeedoMeter::onGUI() {
    engine::SceneObject* dial = meterImage.get();
    if (!dial) return;
    if (GameManager::Instance().gameComplete) {
        dial->setActive(false);
        return;
    }
    dial->setActive(true);
    if (!(dialScreen() == drawnFor_)) drawPictures();  // again only when the screen changed
    if (engine::Image* needle = img.get())
        needle->transform().setRotation(engine::math::angleAxis(needleAngle(), engine::Vec3(0, 0, 1)));
}

}  // namespace game
