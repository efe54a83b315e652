// The shipped front-end scenes as a player meets them: each opens without a content error, and
// every button on every panel (shown or not yet shown) does something when pressed.
#include <gtest/gtest.h>

#include "../../support/TempDataDir.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/ContentLoader.h"
#include "engine/core/Device.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/Game.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"

namespace {

class FrontendScenesTest : public ::testing::TestWithParam<const char*> {
protected:
    testsupport::TempDataDir data;
    engine::App app;
    FrontendScenesTest() {
        game::GameManager::ResetInstance();
        game::SaveData::Instance.reset();
        engine::Device::overrideMemoryMB(4096);
        game::registerAllTypes();
        app.addSystem<engine::UiSystem>();
        app.addSystem<engine::AudioSystem>(engine::AudioSystem::Output::Silent);
    }
    ~FrontendScenesTest() override {
        game::GameManager::ResetInstance();
        game::SaveData::Instance.reset();
        engine::Device::reset();
        engine::Time::timeScale = 1;
    }
};

TEST_P(FrontendScenesTest, EveryButtonLeadsSomewhere) {
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(engine::registerContentScenes(app, errors));
    ASSERT_TRUE(app.loadSceneNow(GetParam()));
    app.frame(1.0 / 60);  // starts run: level buttons get their listeners here
    ASSERT_EQ(app.scene().name(), GetParam()) << "the scene is still open after its first frame";
    std::vector<engine::Button*> buttons;
    for (engine::SceneObject* root : app.scene().roots()) root->getComponentsInChildren(buttons, true);
    EXPECT_FALSE(buttons.empty());
    for (engine::Button* b : buttons)
        EXPECT_TRUE(!b->onClick.bindings.empty() || b->onClick.listenerCount() > 0)
            << b->object().path() << " does nothing";
}

INSTANTIATE_TEST_SUITE_P(Chain, FrontendScenesTest,
                         ::testing::Values("Consent", "MainMenu", "PlayerSelection", "LevelSelection", "GamePlay"));

}  // namespace
