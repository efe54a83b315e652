#pragma once
// A diagnostic behaviour for tests: counts its lifecycle hooks and offers a few operations, one
// field of every reflected kind. Content tests, the test scenes (tests/content) and their scenario
// files use it to check the runtime itself without depending on game components. The test
// program registers it; the game does not know it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/EventBinding.h"
#include "engine/core/Prefab.h"
#include "engine/core/Reflect.h"
#include "engine/core/TextAsset.h"
#include "engine/math/Curve.h"

namespace engine {

enum class ProbeMode { Idle, Running, Done = 5 };
ENGINE_ENUM(ProbeMode, Idle, Running, Done)

struct ProbeEntry {
    std::string key;
    float amount = 0;
    std::vector<int> marks;
    template <class V> void reflect(V& v) {
        v.field("key", key);
        v.field("amount", amount);
        v.field("marks", marks);
    }
};

class Probe : public Behaviour {
public:
    ENGINE_TYPE(Probe)

    // authored
    std::string label;
    int count = 0;
    float speed = 0;  // (m/s) only a number to compare
    double precise = 0;
    bool flag = false;
    ProbeMode mode = ProbeMode::Idle;
    Vec2 size{0.0f};
    Vec3 offset{0.0f};  // (m)
    Vec4 extra{0.0f};
    Quat turn{1, 0, 0, 0};
    Color tint;
    Curve curve;
    std::vector<float> values;
    std::vector<ProbeEntry> entries;
    ProbeEntry main;
    Ref<SceneObject> target;
    Ref<Probe> peer;
    Probe* rawPeer = nullptr;
    std::shared_ptr<TextAsset> note;
    PrefabRef spawn;
    std::vector<EventBinding> onFire;

    // observed
    int awakeCount = 0, enableCount = 0, startCount = 0, updateCount = 0, fixedCount = 0, disableCount = 0;
    static inline int destroyedTotal = 0;  // onDestroy calls of every probe

    void awake() override { ++awakeCount; }
    void onEnable() override { ++enableCount; }
    void start() override { ++startCount; }
    void update() override { ++updateCount; }
    void fixedUpdate() override { ++fixedCount; }
    void onDisable() override { ++disableCount; }
    void onDestroy() override { ++destroyedTotal; }

    void Add(int n) { count += n; }
    void Fire() { invokeAll(onFire); }
    void Say(const std::string& text) const;  // an info line on the log
    void SetLabel(const std::string& text) { label = text; }
    int Sum(int a, int b, int c) const { return a + b + c; }
    void SetMode(ProbeMode m) { mode = m; }
    void Spawn();  // a copy of `spawn` below this object

    template <class V> void reflect(V& v) {
        v.field("label", label);
        v.field("count", count);
        v.field("speed", speed);
        v.field("precise", precise);
        v.field("flag", flag);
        v.field("mode", mode);
        v.field("size", size);
        v.field("offset", offset);
        v.field("extra", extra);
        v.field("turn", turn);
        v.field("tint", tint);
        v.field("curve", curve);
        v.field("values", values);
        v.field("entries", entries);
        v.field("main", main);
        v.field("target", target);
        v.field("peer", peer);
        v.field("rawPeer", rawPeer);
        v.field("note", note);
        v.field("spawn", spawn);
        v.field("onFire", onFire);
        v.field("awakeCount", awakeCount);
        v.field("enableCount", enableCount);
        v.field("startCount", startCount);
        v.field("updateCount", updateCount);
        v.field("fixedCount", fixedCount);
        v.field("disableCount", disableCount);
        v.property("enabled", &Probe::enabled, &Probe::setEnabled);
        v.method("Add", &Probe::Add);
        v.method("Fire", &Probe::Fire);
        v.method("Say", &Probe::Say);
        v.method("SetLabel", &Probe::SetLabel);
        v.method("Sum", &Probe::Sum);
        v.method("SetMode", &Probe::SetMode);
        v.method("Spawn", &Probe::Spawn);
    }
};

}  // namespace engine
