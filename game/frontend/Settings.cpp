/*
 * Connects the settings widgets to the live sounds, the save record and the input's tilt settings.
 * onEnable looks up the sound objects, makes sure a save record exists and then branches on the
 * gameplay flag: menus get their sliders placed, the gameplay scene gets its steering choice and
 * sound volume applied. The change handlers write a slider's value to its store, apply it at once
 * and persist it. Volumes go through SaveData and ZLT_SaveLoad, while tilt goes through
 * engine::Input.
 */
#include "game/frontend/Settings.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TiltSettings.h"
#include "game/SceneNames.h"
#include "game/frontend/FrontendScene.h"
#include "game/gameplay/ZLT_GameController.h"
#include "game/state/ControlChoice.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

namespace {
// Gives null both for a missing object and for one without an AudioSource, so callers pass the
// result on to SetVolume unchecked.
engine::AudioSource* sourceOn(const engine::Ref<engine::SceneObject>& o) {
    engine::SceneObject* obj = o.get();
    return obj ? obj->getComponent<engine::AudioSource>() : nullptr;
}
}  // namespace

void Settings::onEnable() {
    engine::App& app = engine::App::current();
    soundFX = app.find(names::kSoundSfx);
    pressSFX = app.find(names::kButtonPressSfx);
    // The next line dereferences the record, so BeginScene has to have created it by then.
    if (!SaveData::Instance) frontend::BeginScene();
    const SaveData& save = *SaveData::Instance;
    if (!gameplay) {
        // Placing the sliders is not a change of the setting: no save, no listeners.
        if (engine::Slider* s = volume.get()) s->setValueWithoutNotify(save.volume);
        if (engine::Slider* s = pressingVolume.get()) s->setValueWithoutNotify(save.buttonPress);
        showTilt();
        return;
    }
    engine::SceneObject* controller = app.find(names::kGameController);
    _GameController = controller ? controller->getComponent<ZLT_GameController>() : nullptr;
    // _GameController must be set before this call, or the choice would only light a highlight and
    // log the warning.
    change_Control(save.controlSelect);
    frontend::SetVolume(sourceOn(soundFX), save.volume);
}

void Settings::ChangeSound() {
    engine::Slider* s = volume.get();
    if (!s) return;
    SaveData::Instance->volume = s->value();
    frontend::SetVolume(sourceOn(soundFX), s->value());
    ZLT_SaveLoad::SaveProgress();
}

void Settings::Change_Pressings_Volume() {
    engine::Slider* s = pressingVolume.get();
    if (!s) return;
    SaveData::Instance->buttonPress = s->value();
    frontend::SetVolume(sourceOn(pressSFX), s->value());
    ZLT_SaveLoad::SaveProgress();
}

void Settings::change_Control(int value) {
    // The value may come from a saved record or a button, so it is brought to a valid choice
    // before it serves as an index.
    value = ValidControlChoice(value);
    for (auto& highlight : selected) frontend::SetActive(highlight, false);
    // With two highlights and a value of 2 none is lit, yet the choice still goes to the
    // controller.
    if (value < static_cast<int>(selected.size())) frontend::SetActive(selected[static_cast<size_t>(value)], true);
    if (ZLT_GameController* controller = _GameController.get()) controller->ChangeControl(value);
    else engine::log::warning("Settings: the steering choice needs the gameplay controller");
}

}  // namespace game

namespace game {

void Settings::showTilt() {
    const engine::TiltSettings& tilt = engine::Input::tilt();
    // Setting the slider silently keeps this refresh from calling back into ChangeTiltSensitivity.
    if (engine::Slider* s = tiltSensitivity.get()) s->setValueWithoutNotify(tilt.sensitivity);
    if (engine::Text* t = invertTiltLabel.get()) t->text = tilt.invert ? "TILT: REVERSED" : "TILT: NORMAL";
}

// The tilt lives with the device's other settings in the preference store (the save is progress).
void Settings::ChangeTiltSensitivity() {
    engine::Slider* s = tiltSensitivity.get();
    if (!s) return;
    // Works on a copy and hands it back whole, so the invert flag survives a change of
    // sensitivity.
    engine::TiltSettings tilt = engine::Input::tilt();
    tilt.sensitivity = s->value();
    engine::Input::setTilt(tilt);
    engine::Input::tilt().save();
}

void Settings::ToggleInvertTilt() {
    engine::TiltSettings tilt = engine::Input::tilt();
    tilt.invert = !tilt.invert;
    engine::Input::setTilt(tilt);
    engine::Input::tilt().save();
    // The label's text is derived from the stored flag, so it has to be redrawn after setTilt.
    showTilt();
}

}  // namespace game
