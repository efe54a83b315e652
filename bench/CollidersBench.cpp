// Many box colliders on one dynamic body: building the body and its compound shape, then 20
// physics steps on a floor, and tearing it down, for 300, 1000 and 3000 colliders. Goal: cost
// that grows about linearly with the count (once 4.7 s for 3000: each collider's removal rebuilt
// the whole compound).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/core/ContentLoader.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsSystem.h"

#include "tests/engine/physics/PhysicsTestContext.h"

using namespace engine;
using namespace engine::test;

static void BM_BodyWithManyCollidersBuildAndStep20(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        SceneObject& body = ctx.scene().createObject("Heap");
        body.transform().setPosition(Vec3(0, 5, 0));
        body.addComponent<RigidBody>().setMass(100);
        for (int i = 0; i < n; ++i) {
            SceneObject& part = ctx.scene().createObject("Part", &body.transform());
            part.transform().setLocalPosition(Vec3(float(i % 10), float(i / 100) * 0.5f, float((i / 10) % 10)));
            part.addComponent<BoxCollider>().setSize(Vec3(0.5f));
        }
        for (int s = 0; s < 20; ++s) ctx.world().step(0.02f);
        benchmark::DoNotOptimize(body.transform().position());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_BodyWithManyCollidersBuildAndStep20)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same body as a content file would give it: read from JSON by the content loader.
static void BM_BodyWithManyCollidersFromContent(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    nlohmann::json parts = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        parts.push_back({{"name", "Part"},
                         {"position", {i % 10, (i / 100) * 0.5, (i / 10) % 10}},
                         {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {0.5, 0.5, 0.5}}}}}}}});
    const nlohmann::json doc = {{"objects",
                                 {{{"name", "Heap"},
                                   {"position", {0, 5, 0}},
                                   {"components", {{{"type", "RigidBody"}, {"fields", {{"mass", 100}}}}}},
                                   {"children", parts}}}}};
    registerCoreComponents();
    registerPhysicsComponents();
    for (auto _ : state) {
        PhysicsTestContext ctx;
        ctx.createFloor();
        std::vector<ContentError> errors;
        if (!buildSceneJson(doc, "bench.json", ctx.scene(), errors)) state.SkipWithError(errors.front().text().c_str());
        for (int s = 0; s < 20; ++s) ctx.world().step(0.02f);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_BodyWithManyCollidersFromContent)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
