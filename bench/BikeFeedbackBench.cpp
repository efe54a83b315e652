// What the bike's feedback costs per frame: BikeAudio's update, BikeSkid's step, the fading of the
// marks on the ground and SpeedoMeter's step and GUI pass, on the shipped bike in a rear slide
// that lays a mark every step (the ring full and recycling, as in a long slide). The physics step
// that moves the bike runs between frames and is not counted.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/AllocationCounter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiComponents.h"
#include "game/bike/BikeAudio.h"
#include "game/bike/BikeSkid.h"
#include "game/bike/SkidMarksDestr.h"
#include "game/bike/SpeedoMeter.h"
#include "tests/game/bike/BikeRig.h"

namespace {

using engine::Vec3;
using game::test::BikeRig;

void BM_BikeFeedbackFrame(benchmark::State& state) {
    engine::Device::overrideMemoryMB(4096);
    engine::AudioListener::pause = false;
    BikeRig rig;
    auto& physics = *rig.app.system<engine::PhysicsSystem>();
    rig.app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
    engine::registerUiComponents();
    if (!rig.spawnTemplate()) {
        state.SkipWithError(rig.loadErrors.c_str());
        return;
    }
    std::vector<engine::ContentError> errors;
    engine::SceneObject& canvas = rig.app.scene().createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    const engine::PrefabRef dial = engine::loadPrefabRef("prefabs/ui/gameplay/Speedometer.json", errors);
    auto* meter = dial ? dial.instantiate(&canvas.transform())->getComponent<game::SpeedoMeter>() : nullptr;
    auto* audio = rig.bike->getComponent<game::BikeAudio>();
    auto* skid = rig.bike->getComponent<game::BikeSkid>();
    if (!meter || !audio || !skid) {
        state.SkipWithError("the shipped bike or dial lacks its feedback components");
        return;
    }
    rig.ride(1.5f);  // engine started and idling

    // A rear slide at 60 km/h, held by hand: the drive model would give the grip back.
    rig.bc->setEnabled(false);
    rig.bc->bikeSpeed = 60;
    rig.bc->EngineRPM = 6000;
    rig.rear->sidewaysFriction.stiffness = 0.3f;
    const float dt = engine::Time::fixedDeltaTime;
    auto moveOn = [&] {
        rig.body->setVelocity(Vec3(0, 0, 60 / 3.6f));
        physics.fixedStep(dt);
        engine::Time::deltaTime = 1.0f / 60.0f;
    };
    std::vector<game::SkidMarksDestr*> marks;
    auto frame = [&] {
        skid->fixedUpdate();
        meter->fixedUpdate();
        audio->update();
        for (game::SkidMarksDestr* m : marks)
            if (m->isActiveAndEnabled()) m->update();
        meter->onGUI();
    };
    // Warm-up: fill the ring, then know every copy.
    for (int i = 0; i < skid->maxSkidMarks + 10; ++i) {
        moveOn();
        frame();
    }
    for (engine::SceneObject* r : rig.app.scene().roots())
        if (auto* m = r->getComponent<game::SkidMarksDestr>()) marks.push_back(m);

    long allocations = 0;
    int frames = 0;
    for (auto _ : state) {
        moveOn();
        if (rig.bike->transform().position().z > 400) rig.bike->transform().setPosition(Vec3(0, rig.rideHeight, 0));
        const long before = bench::countedAllocations();
        bench::setCountingAllocations(true);
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const auto t1 = std::chrono::steady_clock::now();
        bench::setCountingAllocations(false);
        allocations += bench::countedAllocations() - before;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++frames;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["marks_on_ground"] = skid->copiesOnGround();
    state.counters["frames"] = frames;
    engine::Device::reset();
}
BENCHMARK(BM_BikeFeedbackFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3600);

}  // namespace
