#pragma once
// A headless app for the front-end controllers: empty scenes registered under the chain's names
// (so loads can be asked for and seen to happen), a fresh save in a temporary data folder, and
// helpers that build UI objects in code.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "../../support/TempDataDir.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/SceneNames.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/Scenes.h"
#include "game/state/ZLT_SaveLoad.h"

namespace frontendtest {

using namespace engine;
using game::GameManager;
using game::SaveData;
using game::ZLT_SaveLoad;

class FrontendFixture : public ::testing::Test {
public:
    testsupport::TempDataDir data;
    App app;
    LogCapture log;
    static constexpr double kFrame = 1.0 / 60;

    FrontendFixture() {
        GameManager::ResetInstance();
        SaveData::Instance = std::make_unique<SaveData>();
        GameManager::Instance().Initialized = true;  // the record above stands for this run's load
        for (game::Scenes s : game::kAllScenes)
            app.registerScene(std::string(game::ToString(s)), [](Scene&) { return true; });
        app.registerScene("Host", [](Scene&) { return true; });
        app.loadSceneNow("Host");
        Device::overrideMemoryMB(4096);
    }
    ~FrontendFixture() override {
        GameManager::ResetInstance();
        SaveData::Instance.reset();
        Time::timeScale = 1;
        Device::reset();
    }

    SaveData& save() { return *SaveData::Instance; }
    std::string sceneName() { return app.scene().name(); }
    // The save file's JSON as written.
    nlohmann::json saved() {
        return nlohmann::json::parse(data.get(std::string(game::ZLT_SaveLoad::kFileName)), nullptr, false);
    }

    SceneObject& object(const std::string& name, SceneObject* parent = nullptr, bool active = true) {
        SceneObject& o = app.scene().createObject(name, parent ? &parent->transform() : nullptr);
        o.setActive(active);
        return o;
    }
    template <class C> C& with(const std::string& name, SceneObject* parent = nullptr) {
        return object(name, parent).addComponent<C>();
    }
    // One frame; a scene change asked for in it has happened afterwards.
    void frame() { app.frame(kFrame); }
    void frames(int n) { app.runFrames(n, kFrame); }
};

}  // namespace frontendtest
