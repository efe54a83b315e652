/*
 * Lets the player view and change key and gamepad bindings, one row per action with two key slots
 * and a gamepad slot. Edits are made on working_, a copy taken each time the screen opens, while
 * defaults_ serves for resets and for settling conflicts. Rebind() starts a capture, update()
 * waits for its result and passes it to applyKey(), applyButton() or clearSlot(), and these finish
 * in commit(), which makes the change live, saves it and redraws. captureRow_ and captureSlot_ say
 * which slot is waiting, both -1 when none is. built_ and actions share their indexes.
 */
#include "game/frontend/ControlsScreen.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/KeyNames.h"
#include "game/frontend/KeyLabels.h"

namespace game {

namespace {

// Child names looked up in the row template. The position is the slot number, with the gamepad
// slot last, at kKeySlots.
const char* const kSlotNames[ControlsScreen::kSlots] = {"Key1", "Key2", "Pad"};
constexpr const char* kEmptySlot = "-";

// What moves an axis direction on a gamepad, for the row's fixed gamepad slot.
std::string axisLabel(const engine::AxisBinding* axis, int direction) {
    if (!axis) return kEmptySlot;
    for (const engine::GamepadAxisTerm& t : axis->gamepad) {
        // The sign tells which way the stick or trigger has to go: scale -1 on "lefty" with
        // direction 1 gives -1, shown as "LS up". The first term that fits decides the label.
        const float along = t.scale * static_cast<float>(direction);
        if (t.axis == "righttrigger" && along > 0) return "RT";
        if (t.axis == "lefttrigger" && along > 0) return "LT";
        if (t.axis == "righttrigger" || t.axis == "lefttrigger") continue;  // a trigger only pushes one way
        const bool stickUp = t.axis == "lefty" || t.axis == "righty";
        const std::string stick = t.axis.starts_with("left") ? "LS" : "RS";
        // SDL's y axes grow downwards.
        if (stickUp) return stick + (along > 0 ? " down" : " up");
        return stick + (along > 0 ? " right" : " left");
    }
    return kEmptySlot;
}

engine::Text* labelOf(engine::SceneObject* o) { return o ? o->getComponentInChildren<engine::Text>(true) : nullptr; }

}  // namespace

void ControlsScreen::awake() { buildRows(); }

void ControlsScreen::onEnable() {
    defaults_ = engine::Bindings::shippedDefaults();
    working_ = engine::Bindings::playersChoice();
    message_.clear();
    refresh();
}

void ControlsScreen::onDisable() {
    // Closed while waiting (back, a scene change): the menus get their keys back.
    if (capturing()) finishCapture();
}

void ControlsScreen::buildRows() {
    engine::RectTransform* container = rows.get();
    if (!container || !rowTemplate) {
        engine::log::error("ControlsScreen: needs rows and a rowTemplate");
        return;
    }
    // At least 1, as the row index is divided by it below.
    const int perColumn = std::max(1, rowsPerColumn);
    for (size_t i = 0; i < actions.size(); ++i) {
        const ControlAction& a = actions[i];
        // A key row needs a known key name and an axis row a non-zero direction. The warning does
        // not stop the row from being built.
        if (a.axis.empty() ? actionKey(a) < 0 : a.direction == 0)
            engine::log::warning("ControlsScreen: row \"{}\" names no key the game reads and no axis direction", a.id);
        Row row;
        engine::SceneObject* obj = rowTemplate.instantiate(&container->object().transform());
        if (!obj) {
            // An empty row holds the place; skipping it would shift each later row onto the wrong
            // action.
            built_.push_back(row);
            continue;
        }
        obj->name = a.id;
        engine::RectTransform& rt = engine::rectTransformOf(*obj);
        rt.setAnchors({0, 1}, {0, 1});
        rt.pivot = {0, 1};
        rt.sizeDelta = cell;
        const int column = static_cast<int>(i) / perColumn, line = static_cast<int>(i) % perColumn;
        rt.anchoredPosition = {static_cast<float>(column) * cell.x, -static_cast<float>(line) * cell.y};
        if (engine::Transform* label = obj->transform().find("Label"))
            if (engine::Text* t = label->object().getComponent<engine::Text>()) t->text = a.label;
        for (int s = 0; s < kSlots; ++s) {
            engine::Transform* slot = obj->transform().find(kSlotNames[s]);
            if (!slot) continue;
            auto* button = slot->object().getComponent<engine::Button>();
            row.slot[s] = button;
            row.slotText[s] = labelOf(&slot->object());
            if (!button) continue;
            const int r = static_cast<int>(i);
            button->onClick.addListener([this, r, s] { Rebind(r, s); });
            // An axis moves with a stick or a trigger, which is not rebound here.
            if (s == kKeySlots && !a.axis.empty()) button->setInteractable(false);
        }
        built_.push_back(row);
    }
}

// Finds the key list to edit, or null when the axis or key is unknown. The pointer leads into b,
// and a later call may grow b.keys and leave it dangling, so use it at once.
std::vector<int>* ControlsScreen::keyList(engine::Bindings& b, const ControlAction& a) const {
    if (!a.axis.empty()) {
        engine::AxisBinding* axis = b.axis(a.axis);
        if (!axis) return nullptr;
        return a.direction >= 0 ? &axis->positive : &axis->negative;
    }
    const int key = actionKey(a);
    if (key < 0) return nullptr;
    for (engine::KeyBinding& k : b.keys)
        if (k.key == key) return &k.keyboard;
    // The first change of a key without an entry gives it one, starting from its own key.
    b.keys.push_back({key, {key}});
    return &b.keys.back().keyboard;
}

int ControlsScreen::actionKey(const ControlAction& a) const { return a.axis.empty() ? engine::keys::index(a.key) : -1; }

// Has to spell names the way BindingConflict does, for example "Vertical +", because refresh() and
// actionNamed() compare the two as text.
std::string ControlsScreen::actionName(const ControlAction& a) const {
    if (!a.axis.empty()) return a.axis + (a.direction >= 0 ? " +" : " -");
    const int key = actionKey(a);
    return key < 0 ? a.key : engine::keys::name(key);
}

const ControlAction* ControlsScreen::actionNamed(const std::string& name) const {
    for (const ControlAction& a : actions)
        if (actionName(a) == name) return &a;
    return nullptr;
}

// Redraws the slots and the status line from working_ and the capture state. Finish a capture
// before calling it, or its slot still reads "...".
void ControlsScreen::refresh() {
    const std::vector<engine::BindingConflict> conflicts = working_.conflicts();
    auto inConflict = [&](const ControlAction& a, int key) {
        const std::string name = actionName(a);
        return std::any_of(conflicts.begin(), conflicts.end(), [&](const engine::BindingConflict& c) {
            return c.key == key && (c.first == name || c.second == name);
        });
    };
    engine::Bindings& b = working_;
    // built_ is empty when buildRows() gave up, so both sizes limit the loop.
    for (size_t i = 0; i < actions.size() && i < built_.size(); ++i) {
        const ControlAction& a = actions[i];
        Row& row = built_[i];
        // Reads the keys without keyList(), which would add an entry for a key that has none and
        // so alter working_ by drawing it.
        const std::vector<int> keys =
            a.axis.empty() ? b.keyboardKeysOf(actionKey(a))
                           : (b.axis(a.axis) ? (a.direction >= 0 ? b.axis(a.axis)->positive : b.axis(a.axis)->negative)
                                             : std::vector<int>{});
        for (int s = 0; s < kSlots; ++s) {
            engine::Text* t = row.slotText[s].get();
            if (!t) continue;
            const bool waiting = captureRow_ == static_cast<int>(i) && captureSlot_ == s;
            t->color = slotColor;
            if (waiting) {
                t->text = "...";
                t->color = waitingColor;
            } else if (s < kKeySlots) {
                const bool has = static_cast<size_t>(s) < keys.size();
                t->text = has ? KeyLabel(keys[static_cast<size_t>(s)]) : kEmptySlot;
                if (has && inConflict(a, keys[static_cast<size_t>(s)])) t->color = conflictColor;
            } else if (!a.axis.empty()) {
                t->text = axisLabel(b.axis(a.axis), a.direction);
            } else {
                // One label fits, so the first button stands for the action; applyButton() leaves
                // a key with a single button.
                const std::vector<std::string> buttons = b.buttonsOf(actionKey(a));
                t->text = buttons.empty() ? kEmptySlot : ButtonLabel(buttons.front());
            }
        }
    }
    if (capturing()) {
        const ControlAction& a = actions[static_cast<size_t>(captureRow_)];
        const bool pad = captureSlot_ == kKeySlots;
        // Escape has to be bindable on the row that owns it, so the hint there does not offer it
        // as a way out.
        const bool backRow = actionKey(a) == engine::keys::index("Escape");
        setStatus(pad ? "Press a gamepad button for " + a.label + " (a key cancels)"
                      : "Press a key for " + a.label +
                            (backRow ? " (a gamepad button cancels, Backspace clears)"
                                     : " (Esc or a gamepad button cancels, Backspace clears)"));
        return;
    }
    std::string text;
    for (const engine::BindingConflict& c : conflicts) {
        const ControlAction* first = actionNamed(c.first);
        const ControlAction* second = actionNamed(c.second);
        text += (text.empty() ? "" : " ") + KeyLabel(c.key) + " is bound to both " + (first ? first->label : c.first) +
                " and " + (second ? second->label : c.second) + ".";
    }
    if (!text.empty()) text += " Both keep their default keys until one is changed.";
    setStatus(!text.empty() ? text : !message_.empty() ? message_ : hint);
}

void ControlsScreen::setStatus(const std::string& text) {
    if (engine::Text* t = status.get()) {
        t->text = text;
        t->color = working_.conflicts().empty() || capturing() ? slotColor : conflictColor;
    }
}

void ControlsScreen::Rebind(int row, int slot) {
    if (row < 0 || row >= static_cast<int>(actions.size()) || slot < 0 || slot >= kSlots) {
        engine::log::warning("ControlsScreen: no slot {} of row {}", slot, row);
        return;
    }
    if (slot == kKeySlots && !actions[static_cast<size_t>(row)].axis.empty()) return;
    captureRow_ = row;
    captureSlot_ = slot;
    // Real time, so the wait also runs out while game time stands still.
    captureStarted_ = engine::Time::realtimeSinceStartup;
    engine::Input::beginCapture();
    refresh();
}

void ControlsScreen::finishCapture() {
    captureRow_ = captureSlot_ = -1;
    engine::Input::endCapture();
}

void ControlsScreen::update() {
    if (!capturing()) return;
    if (!engine::Input::capturing()) {
        // Someone else ended it (a focus loss lets everything go): stop waiting.
        captureRow_ = captureSlot_ = -1;
        refresh();
        return;
    }
    if (engine::Time::realtimeSinceStartup - captureStarted_ > kCaptureSeconds) {
        finishCapture();
        message_ = "Nothing was pressed; the binding is unchanged.";
        refresh();
        return;
    }
    const auto got = engine::Input::captured();
    if (!got) return;
    const ControlAction& a = actions[static_cast<size_t>(captureRow_)];
    const bool backRow = actionKey(a) == engine::keys::index("Escape");
    if (got->key >= 0) {
        const std::string& name = engine::keys::name(got->key);
        // On the row that owns Escape, the key slots take it as a binding; elsewhere, and in that
        // row's gamepad slot, it cancels.
        if (name == "Escape" && !(backRow && captureSlot_ < kKeySlots)) {
            finishCapture();
            message_.clear();
            refresh();
        } else if (name == "Backspace" || name == "Delete") {
            // Both keys clear the slot, so neither can be bound from here.
            clearSlot();
        } else if (captureSlot_ < kKeySlots) {
            applyKey(got->key);
        } else {
            wrongKind("This slot takes a gamepad button; keys go in the two key columns.");
        }
        return;
    }
    // A gamepad-only player who opened a key slot by mistake gets out with any button.
    if (captureSlot_ == kKeySlots) applyButton(got->button);
    else wrongKind("This slot takes a key; gamepad buttons go in the gamepad column.");
}

void ControlsScreen::wrongKind(std::string message) {
    finishCapture();
    message_ = std::move(message);
    refresh();
}

// Example with {W, Up}: Up into slot 0 first leaves {W}, then {Up}; W into slot 1 leaves {Up},
// then {Up, W}. The list has no gaps, so a key for slot 1 of an empty list becomes the first.
void ControlsScreen::applyKey(int key) {
    const ControlAction& a = actions[static_cast<size_t>(captureRow_)];
    std::vector<int>* list = keyList(working_, a);
    if (!list) return;
    const auto slot = static_cast<size_t>(captureSlot_);
    std::erase(*list, key);  // the same key in the other slot moves here
    if (slot < list->size()) (*list)[slot] = key;
    else list->push_back(key);
    commit(a.label + ": " + KeyLabel(key));
}

// If A fired jump and B fired brake, giving A to brake leaves one entry, A for brake; jump then
// has no button.
void ControlsScreen::applyButton(const std::string& button) {
    const ControlAction& a = actions[static_cast<size_t>(captureRow_)];
    const int key = actionKey(a);
    if (key < 0) return;
    // Only for the message: the label of the row that loses this button. It stays empty when no
    // row shows that key.
    std::string taken;
    for (const engine::GamepadButtonBinding& g : working_.gamepadButtons)
        if (g.button == button && g.key != key)
            for (const ControlAction& other : actions)
                if (actionKey(other) == g.key) taken = other.label;
    // A button presses one key: it leaves whatever it did before, and this action's old button goes.
    std::erase_if(working_.gamepadButtons,
                  [&](const engine::GamepadButtonBinding& g) { return g.button == button || g.key == key; });
    working_.gamepadButtons.push_back({button, key});
    commit(a.label + ": " + ButtonLabel(button) + (taken.empty() ? "" : " (no longer " + taken + ")"));
}

// Clearing the first of two keys moves the second into its place: {W, Up} becomes {Up}. An empty
// slot changes nothing but still goes through commit(), which ends the capture.
void ControlsScreen::clearSlot() {
    const ControlAction& a = actions[static_cast<size_t>(captureRow_)];
    if (captureSlot_ == kKeySlots) {
        const int key = actionKey(a);
        std::erase_if(working_.gamepadButtons, [&](const engine::GamepadButtonBinding& g) { return g.key == key; });
    } else if (std::vector<int>* list = keyList(working_, a);
               list && static_cast<size_t>(captureSlot_) < list->size()) {
        list->erase(list->begin() + captureSlot_);
    }
    commit(a.label + ": cleared");
}

// working_ keeps its conflicts, so the screen can show them and the file stores them; the game
// gets a copy in which resolveConflicts() has settled them against the defaults. That copy goes
// live before the save, so the new bindings work even when the save fails.
void ControlsScreen::commit(std::string message) {
    finishCapture();
    message_ = std::move(message);
    engine::Bindings live = working_;
    live.resolveConflicts(defaults_);
    engine::Input::setBindings(live);
    std::string error;
    if (!working_.savePlayerFile(defaults_, &error)) {
        engine::log::error("ControlsScreen: the bindings could not be saved: {}", error);
        message_ = "Could not save the bindings: " + error;
    }
    refresh();
}

// Drops an open capture and replaces the whole working copy. Going through commit() makes the
// reset live and saved at once, with no separate step to confirm.
void ControlsScreen::ResetToDefaults() {
    if (capturing()) finishCapture();
    working_ = defaults_;
    commit("Every control is back to its default.");
}

}  // namespace game
