// The coin label shows the balance of its last enabling or Update_UI, never on its own.
#include "game/level_objects/coinController.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "game/state/SaveData.h"

namespace {

TEST(CoinControllerTest, RefreshesOnlyOnEnableOrUpdateUi) {
    engine::App app;
    game::SaveData::Instance = std::make_unique<game::SaveData>();
    game::SaveData::Instance->Coins = 1250;
    engine::SceneObject& o = app.scene().createObject("Coins");
    auto& text = o.addComponent<engine::Text>();
    text.text = "authored";
    auto& label = o.addComponent<game::coinController>();
    label.coinText = &text;
    label.setEnabled(false);
    label.setEnabled(true);
    EXPECT_EQ(text.text, "1250");  // no grouping, no padding

    game::SaveData::Instance->Coins = 1300;
    app.runFrames(3, 1.0 / 60);
    EXPECT_EQ(text.text, "1250");
    label.Update_UI();
    EXPECT_EQ(text.text, "1300");

    game::SaveData::Instance->Coins = 7;
    o.setActive(false);
    EXPECT_EQ(text.text, "1300");
    o.setActive(true);
    EXPECT_EQ(text.text, "7");
}

}  // namespace
