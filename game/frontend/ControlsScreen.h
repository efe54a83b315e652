#pragma once
// The controls screen: one row per riding action with two keyboard keys and a gamepad button,
// each rebound by pressing its slot (pointer, Return or the gamepad's A) and then the new key or
// button. Every change is applied at once and written to the player's bindings file.
//
// A key bound to two actions is shown on both rows and in the status line; as when the file is
// loaded, both actions then work with their default keys until one of them is changed. While a
// slot waits for its key, the game and the menus see no input (Input::beginCapture), Escape
// cancels (on the back row it is the key being bound), Backspace or Delete clears the slot, a key
// on the gamepad's slot or a button on a key slot cancels, and the wait ends by itself after
// kCaptureSeconds.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/Reflect.h"
#include "engine/input/Bindings.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

// One row: an axis direction ("Vertical", +1) or a key the game polls ("2").
struct ControlAction {
    std::string id;     // the row's object name (a path segment: no '/')
    std::string label;  // shown text
    std::string axis;   // named axis, or empty for a key action
    int direction = 1;  // +1 or -1 along the axis
    std::string key;    // the key the game reads, for a key action

    template <class V> void reflect(V& v) {
        v.field("id", id);
        v.field("label", label);
        v.field("axis", axis);
        v.field("direction", direction);
        v.field("key", key);
    }
};

class ControlsScreen : public engine::Behaviour {
public:
    ENGINE_TYPE(ControlsScreen)

    static constexpr int kKeySlots = 2;
    static constexpr int kSlots = kKeySlots + 1;    // the last slot is the gamepad's
    static constexpr float kCaptureSeconds = 6.0f;  // (s, real time) a slot waits this long

    // ---- authored ----
    std::vector<ControlAction> actions;
    engine::PrefabRef rowTemplate;            // Label, Key1, Key2, Pad children, each slot a Button with a Label
    engine::Ref<engine::RectTransform> rows;  // rows are laid out in columns inside it
    int rowsPerColumn = 7;
    engine::Vec2 cell{560.0f, 50.0f};  // (canvas units) one row's size
    engine::Ref<engine::Text> status;
    std::string hint;  // the status line while there is nothing else to say
    engine::Color conflictColor{1.0f, 0.42f, 0.35f, 1.0f};
    engine::Color slotColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color waitingColor{1.0f, 0.72f, 0.2f, 1.0f};

    template <class V> void reflect(V& v) {
        v.field("actions", actions);
        v.field("rowTemplate", rowTemplate);
        v.field("rows", rows);
        v.field("rowsPerColumn", rowsPerColumn);
        v.field("cell", cell);
        v.field("status", status);
        v.field("hint", hint);
        v.field("conflictColor", conflictColor);
        v.field("slotColor", slotColor);
        v.field("waitingColor", waitingColor);
        v.method("ResetToDefaults", &ControlsScreen::ResetToDefaults);
        v.method("Rebind", &ControlsScreen::Rebind);
        v.property("capturing", &ControlsScreen::capturing);
    }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Every action back to the shipped keys and buttons (hand-written tuning in the file stays).
    void ResetToDefaults();
    // Starts waiting for the key of slot `slot` (0, 1: keys; 2: gamepad) of row `row`.
    void Rebind(int row, int slot);
    bool capturing() const { return captureRow_ >= 0; }

private:
    struct Row {
        engine::Ref<engine::Text> slotText[kSlots];
        engine::Ref<engine::Button> slot[kSlots];
    };

    void buildRows();
    void refresh();
    void finishCapture();
    void applyKey(int key);
    void applyButton(const std::string& button);
    void clearSlot();
    void wrongKind(std::string message);  // a button on a key slot or a key on the gamepad's
    void commit(std::string message);
    std::vector<int>* keyList(engine::Bindings& b, const ControlAction& a) const;
    int actionKey(const ControlAction& a) const;
    std::string actionName(const ControlAction& a) const;  // as Bindings names it in conflicts
    const ControlAction* actionNamed(const std::string& name) const;
    void setStatus(const std::string& text);

    engine::Bindings working_;   // what the player chose (the file), conflicts and all
    engine::Bindings defaults_;  // the shipped bindings
    std::vector<Row> built_;
    int captureRow_ = -1, captureSlot_ = -1;
    double captureStarted_ = 0;  // (s) real time
    std::string message_;        // the last change, shown under the conflicts
};

}  // namespace game
