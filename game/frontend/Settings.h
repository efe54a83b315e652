#pragma once
// The settings panel. In the menus: the music and button-press volume sliders and the tilt
// steering's sensitivity and direction, applied and saved on every change. In the gameplay scene:
// the steering choice, one highlight per choice.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

class ZLT_GameController;

class Settings : public engine::Behaviour {
public:
    ENGINE_TYPE(Settings)

    // ---- authored ----
    engine::Ref<engine::Slider> volume;
    engine::Ref<engine::Slider> pressingVolume;
    bool gameplay = false;
    std::vector<engine::Ref<engine::SceneObject>> selected;  // highlight per steering choice
    engine::Ref<engine::Slider> tiltSensitivity;             // optional: kept in the preferences, not the save
    engine::Ref<engine::Text> invertTiltLabel;               // optional: the invert toggle's text

    // ---- run time ----
    engine::Ref<engine::SceneObject> soundFX;   // "Sound-SFX"
    engine::Ref<engine::SceneObject> pressSFX;  // "ButtonPress-SFX"
    engine::Ref<ZLT_GameController> _GameController;

    void onEnable() override;

    void ChangeSound();
    void Change_Pressings_Volume();
    void change_Control(int value);
    void ChangeTiltSensitivity();
    void ToggleInvertTilt();

    template <class V> void reflect(V& v) {
        v.field("volume", volume);
        v.field("pressingVolume", pressingVolume);
        v.field("gameplay", gameplay);
        v.field("selected", selected);
        v.field("soundFX", soundFX);
        v.field("pressSFX", pressSFX);
        v.field("tiltSensitivity", tiltSensitivity);
        v.field("invertTiltLabel", invertTiltLabel);
        v.method("ChangeSound", &Settings::ChangeSound);
        v.method("Change_Pressings_Volume", &Settings::Change_Pressings_Volume);
        v.method("change_Control", &Settings::change_Control);
        v.method("ChangeTiltSensitivity", &Settings::ChangeTiltSensitivity);
        v.method("ToggleInvertTilt", &Settings::ToggleInvertTilt);
    }

private:
    void showTilt();
};

}  // namespace game
