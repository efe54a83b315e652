/*
 * Gathers key, gamepad, touch, pointer and sensor input in one shared State and gives the game a
 * view of it that changes once per frame. Press, release and stick calls record what the devices
 * report; update() then turns that into held keys, down and up edges and axis values, and delivers
 * queued pointer events. Key and axis queries read those results, and read as nothing while an
 * overlay blocks the game or a key is being captured. setBindings() builds the lookup tables that
 * lead from keyboard keys to the keys the game polls, and must be used whenever the bindings
 * change.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/input/Bindings.h"
#include "engine/input/KeyNames.h"

namespace engine {

namespace {

// `sources` and `pressedSince` are written as events arrive; `held` and the two frame numbers
// change in update(). A key counts as down for as long as at least one source bit is set, so
// releasing it on one device does not release it on another.
struct KeyState {
    uint32_t sources = 0;       // bit per KeySource (gamepads from bit 2 on)
    bool pressedSince = false;  // pressed at some point since the last update (catches taps)
    bool held = false;          // as seen by the game this frame
    int64_t downAt = -1;        // frame of the last down edge
    // Both frame numbers start at -1, which no frame has, so a key never pressed shows no edge.
    int64_t upAt = -1;
};

// Keys and gamepad are kept apart because only the key part is smoothed over time; the stick value
// is taken as it is, and the reader picks the stronger of the two.
struct AxisState {
    float value = 0;  // smoothed key value
    float raw = 0;    // -1, 0, 1 from keys
    float pad = 0;    // strongest gamepad contribution, -1 .. 1
};

// A GamepadAxisTerm with its name already turned into an index into PadState::axes, so the
// per-frame sums need no string lookups.
struct ResolvedTerm {
    int axis;
    float scale;
};

// Axis values are stored after the dead zone and clamping. Button names are remembered, bound or
// not, so setBindings() can apply the buttons still held to the new bindings.
struct PadState {
    std::array<float, kGamepadAxisCount> axes{};
    std::set<std::string> buttons;
};

// Every key holds itself and nothing else, which is how the tables stand until bindings are set.
std::vector<std::vector<int>> identityKeys() {
    std::vector<std::vector<int>> out(static_cast<size_t>(keys::count()));
    for (size_t i = 0; i < out.size(); ++i) out[i] = {static_cast<int>(i)};
    return out;
}

// `axes` and `terms` must stay as long as bindings.axes, because update() walks all three with one
// index. Tables indexed by key have keys::count() entries.
struct State {
    bool blocked = false;  // a full-screen overlay covers the game: queries read as nothing held
    bool capturing = false;
    int64_t captureFrame = 0;
    Bindings bindings;
    std::vector<KeyState> keys = std::vector<KeyState>(static_cast<size_t>(keys::count()));
    // Keyboard keys (the keyboard and scripts press these), bit per source, and what they hold.
    std::vector<uint32_t> keyboard = std::vector<uint32_t>(static_cast<size_t>(keys::count()), 0u);
    std::vector<std::vector<int>> heldBy = identityKeys();      // keyboard key -> keys it holds
    std::vector<std::vector<int>> keyboardOf = identityKeys();  // key -> keyboard keys holding it
    std::vector<int> keyboardPressedSince, keyboardDown;        // keyboard keys gone down, in order
    std::vector<AxisState> axes;                   // parallel to bindings.axes
    std::vector<std::vector<ResolvedTerm>> terms;  // parallel to bindings.axes
    AxisState tiltX, tiltY;
    std::vector<ResolvedTerm> tiltXTerms, tiltYTerms;
    // Values set by forceAxis(); they win over every other source of the same axis.
    std::map<std::string, float, std::less<>> forcedAxes;
    std::map<int, PadState> pads;
    std::set<std::string, std::less<>> padPressedSince;  // buttons gone down since the last update
    std::set<std::string, std::less<>> padDown;          // ... as seen this frame
    std::optional<Vec3> forcedAccel, sensorAccel;
    std::vector<PointerEvent> pendingPointers;
    std::vector<PointerEvent> deliveredPointers;  // update()'s own buffers, kept so a frame allocates nothing
    // Scratch for update(): one byte per key, set if any touch owner holds it.
    std::vector<uint8_t> touchedKeys;
    std::map<int, Vec2> pointerPositions;
    std::set<int> pointersHeld;
    std::function<void(const PointerEvent&)> listener;
    Input::Rumble lastRumble;
    TiltSettings tilt;
    std::set<std::string, std::less<>> warned;
    // Touch controls: what each owner holds now, and the axis values the game sees this frame.
    std::map<uintptr_t, std::set<int>> touchKeys;
    // What each owner is pushing right now. The queries do not read it; update() copies the
    // strongest value per axis into touchSeen.
    std::map<std::string, std::map<uintptr_t, float>, std::less<>> touchAxes;
    std::map<std::string, float, std::less<>> touchSeen;  // every axis touch ever wrote stays known
    // Goes up with each releaseAll(), so a touch control can compare numbers and notice that what
    // it held was dropped.
    uint64_t touchEpoch = 0;
    int64_t frame = 0;
};

// Asked a few hundred times a frame: inlined, each ask is one check that the state is made.
[[gnu::always_inline]] inline State& state() {
    static State s;
    return s;
}

// While this is true the polling queries for keys, axes and buttons answer as if nothing were
// held, but events are still recorded and update() still runs.
bool quiet() {
    const State& s = state();
    return s.blocked || s.capturing;
}

uint32_t sourceBit(KeySource source) { return 1u << static_cast<unsigned>(source); }
// The remainder keeps the shift inside 32 bits. With the gamepads starting at bit 2, pad 29 uses
// bit 31 and pad 30 shares bit 2 with pad 0.
uint32_t padBit(int pad) {
    return 1u << (static_cast<unsigned>(KeySource::Gamepad0) + static_cast<unsigned>(pad) % 30u);
}

// Queries run every frame, so an unknown name is logged the first time and then stays silent. The
// kind is part of the remembered text, so a key and an axis of the same name each get their
// warning.
void warnOnce(std::string_view what, std::string_view name) {
    State& s = state();
    std::string key = std::string(what) + ":" + std::string(name);
    if (s.warned.insert(key).second) log::warning("Input: unknown {} \"{}\"", what, name);
}

const KeyState* keyState(std::string_view name) {
    const int k = keys::index(name);
    if (k < 0) {
        warnOnce("key", name);
        return nullptr;
    }
    return &state().keys[static_cast<size_t>(k)];
}

// Terms with an unknown axis name are dropped. The same axis may appear twice; padValue() adds the
// terms up.
std::vector<ResolvedTerm> resolve(const std::vector<GamepadAxisTerm>& terms) {
    std::vector<ResolvedTerm> out;
    for (const GamepadAxisTerm& t : terms)
        if (int i = gamepadAxisIndex(t.axis); i >= 0) out.push_back({i, t.scale});
    return out;
}

void setKeySource(int key, uint32_t bit, bool down) {
    KeyState& k = state().keys[static_cast<size_t>(key)];
    if (down) {
        k.sources |= bit;
        // Stays set even if the release comes before the next update(), which is how a quick tap
        // is still seen.
        k.pressedSince = true;
    } else {
        k.sources &= ~bit;
    }
}

// Tells whether some keyboard key bound to `key` is still down for the same source.
bool heldFromKeyboard(int key, uint32_t bit) {
    const State& s = state();
    for (int kb : s.keyboardOf[static_cast<size_t>(key)])
        if (s.keyboard[static_cast<size_t>(kb)] & bit) return true;
    return false;
}

// Takes a key of the keyboard and passes it on to the keys it is bound to. If one action has both
// G and H and both are down, letting go of G leaves the action held by H. The keyboard bit must
// change before the loop, because heldFromKeyboard() reads it.
void keyboardKey(int kb, uint32_t bit, bool down) {
    State& s = state();
    uint32_t& held = s.keyboard[static_cast<size_t>(kb)];
    if (down) {
        // A repeated down while the key is already held is not recorded again, so key repeat
        // cannot be mistaken for a fresh press by captured().
        if (!(held & bit)) s.keyboardPressedSince.push_back(kb);
        held |= bit;
    } else {
        held &= ~bit;
    }
    for (int key : s.heldBy[static_cast<size_t>(kb)])
        if (down) setKeySource(key, bit, true);
        else if (!heldFromKeyboard(key, bit)) setKeySource(key, bit, false);
}

// Only these two sources go through the rebindable keyboard table. The others name the key the
// game polls and set it directly.
bool isKeyboardSource(KeySource source) { return source == KeySource::Keyboard || source == KeySource::Script; }

bool anyHeld(const std::vector<int>& keyList) {
    const State& s = state();
    return std::any_of(keyList.begin(), keyList.end(), [&](int k) { return s.keys[static_cast<size_t>(k)].held; });
}

// Terms are added up within a pad, but between pads the strongest wins, so two pads do not add up:
// 0.4 on one and -0.9 on the other give -0.9. Clamping comes last, so a scale of 2 on 0.8 ends at
// 1.
float padValue(const std::vector<ResolvedTerm>& terms) {
    float best = 0;
    for (const auto& [index, pad] : state().pads) {
        float v = 0;
        for (const ResolvedTerm& t : terms) v += pad.axes[static_cast<size_t>(t.axis)] * t.scale;
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return math::clamp(best, -1.0f, 1.0f);
}

// Keys move the value towards the held direction at `sensitivity`, back to 0 at `gravity`;
// with snap a reversal restarts from 0 instead of gliding back through it.
void stepAxis(AxisState& a, const AxisBinding& b, const std::vector<ResolvedTerm>& terms, float dt) {
    const bool pos = anyHeld(b.positive);
    const bool neg = anyHeld(b.negative);
    // Holding both directions gives 0, the same as holding neither, so the value then drifts back
    // at `gravity`.
    const float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
    if (target != 0.0f) {
        // The product is negative only if value and target point opposite ways. From -0.6 with the
        // positive key held, a sensitivity of 3 and a dt of 0.1, snap gives 0.3, while without it
        // the value only reaches -0.3.
        if (b.snap && a.value * target < 0.0f) a.value = 0.0f;
        a.value = math::moveTowards(a.value, target, b.sensitivity * dt);
    } else {
        a.value = math::moveTowards(a.value, 0.0f, b.gravity * dt);
    }
    a.raw = target;
    a.pad = padValue(terms);
}

// Whichever is further from 0 wins, with ties going to the keys. The axis's own `dead` is applied
// to the winner, after any gamepad dead zone.
float readAxis(const AxisState& a, const AxisBinding& b) {
    const float v = std::abs(a.pad) > std::abs(a.value) ? a.pad : a.value;
    return std::abs(v) < b.dead ? 0.0f : v;
}

// Raw leaves out the key smoothing and the axis's `dead` limit. A gamepad still gives values
// between -1 and 1, not just whole steps.
float readAxisRaw(const AxisState& a) { return std::abs(a.pad) > std::abs(a.raw) ? a.pad : a.raw; }

float stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

float touchValue(std::string_view axis) {
    const State& s = state();
    auto it = s.touchSeen.find(axis);
    return it == s.touchSeen.end() ? 0.0f : it->second;
}

// z makes up the rest of a unit vector: x = 0.6 and y = 0 give z = -0.8. With x and y both 1 the
// rest would be -1, and the max() keeps the square root from returning NaN; z is then 0.
Vec3 emulatedAcceleration() {
    const State& s = state();
    const float x = readAxis(s.tiltX, s.bindings.tiltX);
    const float y = readAxis(s.tiltY, s.bindings.tiltY);
    return {x, y, -std::sqrt(std::max(0.0f, 1.0f - x * x - y * y))};
}

}  // namespace

// --- queries ---

bool Input::getKey(std::string_view name) {
    if (quiet()) return false;
    const KeyState* k = keyState(name);
    return k && k->held;
}

bool Input::getKeyDown(std::string_view name) {
    if (quiet()) return false;
    return getKeyDownUnblocked(name);
}

// An index out of range reads as not held and logs nothing, so the -1 of an unknown name can be
// passed straight in.
bool Input::getKey(int key) {
    const State& s = state();
    if (s.blocked || s.capturing || key < 0 || static_cast<size_t>(key) >= s.keys.size()) return false;
    return s.keys[static_cast<size_t>(key)].held;
}

bool Input::getKeyDown(int key) {
    const State& s = state();
    if (s.blocked || s.capturing || key < 0 || static_cast<size_t>(key) >= s.keys.size()) return false;
    // The down edge shows from the update() that set it until the next one, however often it is
    // asked for.
    return s.keys[static_cast<size_t>(key)].downAt == s.frame;
}

// Ignores both blocking and capturing, for callers that must react while the game itself hears
// nothing.
bool Input::getKeyDownUnblocked(std::string_view name) {
    const KeyState* k = keyState(name);
    return k && k->downAt == state().frame;
}

bool Input::getKeyUp(std::string_view name) {
    if (quiet()) return false;
    const KeyState* k = keyState(name);
    return k && k->upAt == state().frame;
}

bool Input::anyKey() {
    const State& s = state();
    if (quiet()) return false;
    return std::any_of(s.keys.begin(), s.keys.end(), [](const KeyState& k) { return k.held; });
}

float Input::getAxis(std::string_view name) {
    State& s = state();
    if (quiet()) return 0.0f;
    // A forced value is returned as it is, without smoothing, dead zone or touch input.
    if (auto f = s.forcedAxes.find(name); f != s.forcedAxes.end()) return f->second;
    for (size_t i = 0; i < s.bindings.axes.size(); ++i)
        if (s.bindings.axes[i].name == name) return stronger(readAxis(s.axes[i], s.bindings.axes[i]), touchValue(name));
    // An axis that exists only through touch controls is known once an update() has seen it, and
    // then reads 0 when released instead of warning.
    if (s.touchSeen.count(name)) return touchValue(name);
    warnOnce("axis", name);
    return 0.0f;
}

float Input::getAxisRaw(std::string_view name) {
    State& s = state();
    if (quiet()) return 0.0f;
    if (auto f = s.forcedAxes.find(name); f != s.forcedAxes.end()) return f->second;
    for (size_t i = 0; i < s.bindings.axes.size(); ++i)
        if (s.bindings.axes[i].name == name) return stronger(readAxisRaw(s.axes[i]), touchValue(name));
    if (s.touchSeen.count(name)) return touchValue(name);
    warnOnce("axis", name);
    return 0.0f;
}

Vec3 Input::acceleration() {
    const State& s = state();
    if (quiet()) return {0.0f, 0.0f, -1.0f};  // lying flat: no tilt
    // A value set by setAcceleration() comes before the device's sensor, and the axis-driven
    // emulation is used when neither is there.
    Vec3 g = s.forcedAccel ? *s.forcedAccel : s.sensorAccel ? *s.sensorAccel : emulatedAcceleration();
    // The player's tilt settings act on every reading, so tilt steering feels the same whichever
    // device reports it; gravity's pull (z) is left alone.
    const float gain = s.tilt.sensitivity;
    g.x *= s.tilt.invert ? -gain : gain;
    g.y *= gain;
    return g;
}

bool Input::backKey() { return getKey(Device::backKey()); }
bool Input::backKeyDown() { return getKeyDown(Device::backKey()); }

// Pointer queries do not look at blocking or capturing, so an overlay can still use them.
bool Input::pointerHeld(int id) { return state().pointersHeld.count(id) > 0; }

// The last position is kept after the pointer goes up. An id never seen gives the origin.
Vec2 Input::pointerPosition(int id) {
    const State& s = state();
    auto it = s.pointerPositions.find(id);
    return it == s.pointerPositions.end() ? Vec2(0.0f) : it->second;
}

std::vector<int> Input::heldPointers() {
    const State& s = state();
    return {s.pointersHeld.begin(), s.pointersHeld.end()};
}

// --- injection ---

bool Input::pressKey(std::string_view name, KeySource source) {
    const int k = keys::index(name);
    if (k < 0) {
        warnOnce("key", name);
        return false;
    }
    // For the keyboard and scripts, `name` is the key on the keyboard and the bindings decide what
    // it holds. For other sources it is the polled key itself.
    if (isKeyboardSource(source)) keyboardKey(k, sourceBit(source), true);
    else setKeySource(k, sourceBit(source), true);
    return true;
}

bool Input::releaseKey(std::string_view name, KeySource source) {
    const int k = keys::index(name);
    if (k < 0) {
        warnOnce("key", name);
        return false;
    }
    if (isKeyboardSource(source)) keyboardKey(k, sourceBit(source), false);
    else setKeySource(k, sourceBit(source), false);
    return true;
}

// An empty value removes the override, and the axis follows its devices again.
void Input::forceAxis(std::string_view name, std::optional<float> value) {
    State& s = state();
    if (value) s.forcedAxes.insert_or_assign(std::string(name), *value);
    else if (auto it = s.forcedAxes.find(name); it != s.forcedAxes.end()) s.forcedAxes.erase(it);
}

void Input::setAcceleration(const Vec3& g) { state().forcedAccel = g; }
void Input::clearAcceleration() { state().forcedAccel.reset(); }
void Input::setSensorAcceleration(std::optional<Vec3> g) { state().sensorAccel = g; }

void Input::gamepadButton(int pad, std::string_view button, bool down) {
    State& s = state();
    PadState& p = s.pads[pad];
    if (down) {
        // Only the change from up to down counts as a press, so repeated down reports from a
        // device do not show up as new ones.
        if (p.buttons.insert(std::string(button)).second) s.padPressedSince.insert(std::string(button));
    } else {
        p.buttons.erase(std::string(button));
    }
    for (const GamepadButtonBinding& b : s.bindings.gamepadButtons)
        if (b.button == button) setKeySource(b.key, padBit(pad), down);
}

void Input::gamepadAxis(int pad, std::string_view axis, float value) {
    State& s = state();
    const int i = gamepadAxisIndex(axis);
    if (i < 0) return;
    // Values below the dead zone become 0 and the rest are not rescaled: with 0.2, an input of
    // 0.15 gives 0 and 0.25 stays 0.25. It is applied on arrival, so a new dead zone affects later
    // reports, not the stored value.
    const float v = std::abs(value) < s.bindings.gamepadDeadZone ? 0.0f : math::clamp(value, -1.0f, 1.0f);
    s.pads[pad].axes[static_cast<size_t>(i)] = v;
}

bool Input::getGamepadButtonDown(std::string_view button) { return !quiet() && state().padDown.contains(button); }

void Input::setBlocked(bool blocked) { state().blocked = blocked; }
bool Input::blocked() { return state().blocked; }

// Reads the stick itself, whatever axis it is bound to, and returns the strongest value among all
// pads.
float Input::getGamepadAxis(std::string_view axis) {
    if (quiet()) return 0.0f;
    const int i = gamepadAxisIndex(axis);
    if (i < 0) return 0.0f;
    float v = 0.0f;
    for (const auto& [index, pad] : state().pads)
        if (std::abs(pad.axes[static_cast<size_t>(i)]) > std::abs(v)) v = pad.axes[static_cast<size_t>(i)];
    return v;
}

void Input::gamepadRemoved(int pad) {
    State& s = state();
    // Without this the removed pad's buttons would hold their keys for good, since no release will
    // come. The keys go up at the next update().
    for (KeyState& k : s.keys) k.sources &= ~padBit(pad);
    s.pads.erase(pad);
}

void Input::pointerDown(int id, Vec2 position) {
    // Pointer events wait in the queue; pointerHeld() and pointerPosition() change when update()
    // delivers them.
    state().pendingPointers.push_back({PointerPhase::Down, id, position});
}
void Input::pointerMove(int id, Vec2 position) {
    state().pendingPointers.push_back({PointerPhase::Move, id, position});
}
void Input::pointerUp(int id, Vec2 position) { state().pendingPointers.push_back({PointerPhase::Up, id, position}); }

void Input::setPointerListener(std::function<void(const PointerEvent&)> listener) {
    state().listener = std::move(listener);
}

void Input::setTouchAxis(uintptr_t owner, std::string_view axis, float value) {
    State& s = state();
    auto it = s.touchAxes.find(axis);
    if (it == s.touchAxes.end()) it = s.touchAxes.emplace(std::string(axis), std::map<uintptr_t, float>{}).first;
    // Zero removes the owner's share but keeps the axis in the map. update() then still visits it
    // and writes 0 to touchSeen; if the axis were erased, the last value would stay there.
    if (value == 0.0f) it->second.erase(owner);
    else it->second.insert_or_assign(owner, math::clamp(value, -1.0f, 1.0f));
}

// Touch holds are kept per owner instead of as a source bit, so two controls can hold the same key
// and releasing one does not let go for the other.
bool Input::setTouchKey(uintptr_t owner, std::string_view name, bool down) {
    const int k = keys::index(name);
    if (k < 0) {
        warnOnce("key", name);
        return false;
    }
    State& s = state();
    if (down) {
        s.touchKeys[owner].insert(k);
        s.keys[static_cast<size_t>(k)].pressedSince = true;  // a tap between two frames still counts
    } else if (auto it = s.touchKeys.find(owner); it != s.touchKeys.end()) {
        it->second.erase(k);
        if (it->second.empty()) s.touchKeys.erase(it);
    }
    return true;
}

// Keeps the axes themselves in the map, for the same reason as setTouchAxis().
void Input::releaseTouch(uintptr_t owner) {
    State& s = state();
    s.touchKeys.erase(owner);
    for (auto& [axis, owners] : s.touchAxes) owners.erase(owner);
}

uint64_t Input::touchEpoch() { return state().touchEpoch; }

// Axis values drop to 0 at once, but `held` stays until the next update(), which finds no source
// and gives each held key its normal up edge.
void Input::releaseAll() {
    State& s = state();
    s.touchKeys.clear();
    for (auto& [axis, owners] : s.touchAxes) owners.clear();
    for (auto& [axis, value] : s.touchSeen) value = 0.0f;
    ++s.touchEpoch;
    std::fill(s.keyboard.begin(), s.keyboard.end(), 0u);
    s.keyboardPressedSince.clear();
    for (KeyState& k : s.keys) {
        k.sources = 0;
        // Taps not yet seen are dropped too; otherwise they would come down as new presses at the
        // next update().
        k.pressedSince = false;
    }
    for (AxisState& a : s.axes) a = {};
    s.tiltX = {};
    s.tiltY = {};
    s.forcedAxes.clear();
    for (auto& [index, pad] : s.pads) {
        pad.axes.fill(0.0f);
        pad.buttons.clear();
    }
    // Every pointer that is down, or will be once the queued events land, gets its up.
    std::set<int> held = s.pointersHeld;
    std::map<int, Vec2> where = s.pointerPositions;
    for (const PointerEvent& e : s.pendingPointers) {
        where[e.id] = e.position;
        // Follows the queue in order to see who will be down at the end: a queued Down and Up for
        // pointer 3 cancel out, while a Down alone gets an Up queued behind it at its last
        // position.
        if (e.phase == PointerPhase::Down) held.insert(e.id);
        if (e.phase == PointerPhase::Up) held.erase(e.id);
    }
    for (int id : held) s.pendingPointers.push_back({PointerPhase::Up, id, where[id]});
}

void Input::setTilt(const TiltSettings& tilt) { state().tilt = tilt.clamped(); }
const TiltSettings& Input::tilt() { return state().tilt; }

// --- bindings ---

void Input::setBindings(const Bindings& b) {
    State& s = state();
    s.bindings = b;
    // Smoothed values start again from 0, since the axes may differ in number and order from the
    // old ones.
    s.axes.assign(b.axes.size(), AxisState{});
    s.terms.clear();
    for (const AxisBinding& a : b.axes) s.terms.push_back(resolve(a.gamepad));
    s.tiltXTerms = resolve(b.tiltX.gamepad);
    s.tiltYTerms = resolve(b.tiltY.gamepad);
    s.tiltX = {};
    s.tiltY = {};
    const int count = keys::count();
    // Both tables must be rebuilt before the loops below, which use keyboardOf to find what the
    // keys still down are bound to.
    for (int kb = 0; kb < count; ++kb) s.heldBy[static_cast<size_t>(kb)] = b.keysHeldBy(kb);
    for (int key = 0; key < count; ++key) s.keyboardOf[static_cast<size_t>(key)] = b.keyboardKeysOf(key);
    // Keys held under the old bindings must not stay pressed under the new ones, and a keyboard
    // key still down holds what it is bound to now.
    for (KeyState& k : s.keys) k.sources = 0;
    // Keys held before and after the change get no new edge, because the sources are cleared and
    // set again between two updates.
    for (int key = 0; key < count; ++key)
        for (KeySource src : {KeySource::Keyboard, KeySource::Script})
            if (heldFromKeyboard(key, sourceBit(src))) s.keys[static_cast<size_t>(key)].sources |= sourceBit(src);
    // Buttons still down press what they are bound to now. Touch holds need no such step, as they
    // are not stored in `sources`.
    for (auto& [index, pad] : s.pads)
        for (const std::string& button : pad.buttons)
            for (const GamepadButtonBinding& gb : b.gamepadButtons)
                if (gb.button == button) setKeySource(gb.key, padBit(index), true);
}

const Bindings& Input::bindings() { return state().bindings; }

// --- the frame ---

void Input::update(float dt) {
    State& s = state();
    // Goes up first, so that edges stamped below match the frame number the queries compare with.
    ++s.frame;
    s.padDown.clear();
    // The cleared set is swapped in, so presses since the last update become this frame's and
    // collecting starts over from empty.
    s.padDown.swap(s.padPressedSince);
    s.keyboardDown.clear();
    s.keyboardDown.swap(s.keyboardPressedSince);
    // A tap between two frames is held for exactly one frame: it comes down here and, with no
    // source left, goes up at the next update.
    std::vector<uint8_t>& touched = s.touchedKeys;
    touched.assign(s.keys.size(), 0);
    for (const auto& [owner, held] : s.touchKeys)
        for (int k : held) touched[static_cast<size_t>(k)] = 1;
    for (size_t i = 0; i < s.keys.size(); ++i) {
        KeyState& k = s.keys[i];
        const bool want = k.sources != 0 || touched[i] != 0;
        // At most one edge per key and update. A key released and pressed again between two
        // updates stays held, with neither an up nor a down.
        if (!k.held && (want || k.pressedSince)) {
            k.held = true;
            k.downAt = s.frame;
        } else if (k.held && !want) {
            k.held = false;
            k.upAt = s.frame;
        }
        k.pressedSince = false;
    }
    // Touch values pushed since the last frame become visible now, like every other device's.
    for (const auto& [axis, owners] : s.touchAxes) {
        // With several owners on one axis the strongest push wins; with none left the value is 0.
        float v = 0.0f;
        for (const auto& [owner, value] : owners) v = stronger(v, value);
        s.touchSeen.insert_or_assign(axis, v);
    }
    // Must come after the key loop, because the axes are driven by this frame's `held` flags.
    for (size_t i = 0; i < s.axes.size(); ++i) stepAxis(s.axes[i], s.bindings.axes[i], s.terms[i], dt);
    stepAxis(s.tiltX, s.bindings.tiltX, s.tiltXTerms, dt);
    stepAxis(s.tiltY, s.bindings.tiltY, s.tiltYTerms, dt);
    // Goes through the public query, so the tilt settings are applied, and while the game is
    // blocked the device is told it lies flat.
    Device::setAcceleration(acceleration());

    // Delivered from a buffer of its own: a listener may push new events, or reset the input.
    std::vector<PointerEvent> events = std::move(s.deliveredPointers);
    events.clear();
    events.swap(s.pendingPointers);
    for (const PointerEvent& e : events) {
        // Position and held state are updated before the listener runs, so a listener that queries
        // this pointer sees the event already applied.
        s.pointerPositions[e.id] = e.position;
        if (e.phase == PointerPhase::Down) s.pointersHeld.insert(e.id);
        if (e.phase == PointerPhase::Up) s.pointersHeld.erase(e.id);
        if (s.listener) s.listener(e);
    }
    events.clear();
    // Gives the storage back for the next frame. Events the listener pushed meanwhile are in
    // pendingPointers and wait for the next update().
    s.deliveredPointers = std::move(events);
}

int64_t Input::frame() { return state().frame; }

void Input::beginCapture() {
    State& s = state();
    s.capturing = true;
    // captured() waits for a later frame, so the press that opened the capture is not taken as the
    // answer.
    s.captureFrame = s.frame;
}

void Input::endCapture() {
    State& s = state();
    if (!s.capturing) return;
    s.capturing = false;
    // The key just chosen must not also act in the game once queries work again, so its down edge
    // from this frame is wiped. It still reads as held until it is released.
    for (KeyState& k : s.keys)
        if (k.downAt == s.frame) k.downAt = -1;
    s.padDown.clear();
}

bool Input::capturing() { return state().capturing; }

std::optional<Input::Captured> Input::captured() {
    const State& s = state();
    if (!s.capturing || s.frame <= s.captureFrame) return std::nullopt;
    // Reports the key on the keyboard, not what it is bound to, and the earliest if several went
    // down. The keyboard is asked before the gamepads; for a button, key is -1 and the first name
    // in alphabetical order is used.
    if (!s.keyboardDown.empty()) return Captured{s.keyboardDown.front(), {}};
    if (!s.padDown.empty()) return Captured{-1, *s.padDown.begin()};
    return std::nullopt;
}

namespace {
// Kept outside State, so reset() does not remove it.
std::function<void(const Input::Rumble&)>& rumbleListener() {
    static std::function<void(const Input::Rumble&)> l;
    return l;
}
}  // namespace

void Input::rumble(float strength, float seconds) {
    State& s = state();
    // Recorded with its frame number whether or not a listener is set, so lastRumble() works
    // without a device.
    s.lastRumble = {math::clamp(strength, 0.0f, 1.0f), std::max(seconds, 0.0f), s.frame};
    if (rumbleListener()) rumbleListener()(s.lastRumble);
}

const Input::Rumble& Input::lastRumble() { return state().lastRumble; }

void Input::setRumbleListener(std::function<void(const Rumble&)> listener) { rumbleListener() = std::move(listener); }

void Input::reset(bool keepListener) {
    // Taken out first, because replacing the state destroys the listener stored in it. Bindings,
    // held keys and the frame count all start over.
    auto listener = std::move(state().listener);
    state() = State{};
    if (keepListener) state().listener = std::move(listener);
}

}  // namespace engine
