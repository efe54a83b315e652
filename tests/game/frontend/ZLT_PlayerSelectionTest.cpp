/*
 * Checks the garage: which bike is shown, what its lock state allows, how a purchase reaches the
 * save and how the chosen bike leads on to the level selection. The fixture wires up a controller
 * and its UI with a catalogue of four bikes, but runs no frame. A test adjusts the catalogue and
 * the save, then calls start(), or skips it and calls the controller's methods directly. Results
 * are read from the UI objects, from the save in memory and from the saved file, which must agree
 * after a purchase.
 */
#include "game/frontend/ZLT_PlayerSelection.h"

#include "tests/game/frontend/FrontendFixture.h"

namespace frontendtest {
namespace {

using game::PlayerAttributes;
using game::PlayerSaveableAttributes;
using game::ZLT_PlayerSelection;

// A levelRequired of -1 stands for no level gate. Info is filled even then, as "Reach level -1",
// so an empty info text on screen shows that the controller held it back.
PlayerAttributes bike(std::string name, bool locked, int price = 0, int levelRequired = -1) {
    PlayerAttributes b;
    b.Name = std::move(name);
    b.Info = "Reach level " + std::to_string(levelRequired);
    b.Locked = locked;
    b.cashPrice = price;
    b.LevelRequired = levelRequired;
    return b;
}

// A garage with its UI built in code; tests fill the catalogue and the save, then start().
class Garage : public FrontendFixture {
public:
    ZLT_PlayerSelection* garage = nullptr;
    SceneObject* notEnough = nullptr;
    game::Selection_Elements* ui = nullptr;

    Garage() {
        object(game::names::kSoundSfx).addComponent<AudioSource>();
        garage = &with<ZLT_PlayerSelection>("Garage");
        ui = &garage->Selection_UI;
        ui->LoadingScreen = &object("Loading");
        ui->FillBar = &with<Slider>("FillBar");
        ui->lockedIndicator = &with<Image>("Lock");
        ui->availableCashText = &with<Text>("Cash");
        ui->nameText = &with<Text>("Name");
        ui->Speed_Bar = &with<Image>("Speed");
        ui->Handling_Bar = &with<Image>("Handling");
        ui->Acceleration_Bar = &with<Image>("Acceleration");
        ui->InfoText = &with<Text>("Info");
        ui->PlayLevelsBtn = &with<Button>("Play");
        ui->NextBtn = &object("Next");
        ui->PrevBtn = &object("Prev");
        ui->buyBtn = &with<Button>("Buy");
        SceneObject& price = object("Price");
        with<Text>("Label", &price);
        ui->cashPriceText = &price;
        notEnough = &object("NotEnough", nullptr, false);
        garage->NotEnoughCoinsPanel = notEnough;
        // Tests address these by index: 0 is free, 1 costs 300, 2 costs 700 and 3 has no price but
        // waits for level 3.
        garage->Players = {bike("Red", false), bike("Green", true, 300), bike("Blue", true, 700),
                           bike("Black", true, 0, 3)};
        for (auto& b : garage->Players) b.PlayerObject = &object("Model" + b.Name);
    }
    // Puts the test's save on disk, then runs the frame in which the garage starts. Changes to the
    // save or the catalogue that the start should see must come before this call.
    void start() {
        ZLT_SaveLoad::SaveProgress();
        frame();
    }
    bool shown(const Ref<SceneObject>& o) { return o && o->activeSelf(); }
    template <class C> bool shown(const Ref<C>& c) { return c && c->object().activeSelf(); }
    std::string text(const Ref<Text>& t) { return t->text; }
    // Steps forward only. Next() stays on the last bike, so an index beyond the catalogue would
    // keep this loop running for ever.
    void showBike(int index) {
        while (garage->current < index) garage->Next();
    }
};

TEST_F(Garage, FirstVisitWritesTheCatalogueLocksAndShowsTheFirstBike) {
    // Index 2 exists in the catalogue, so the first bike shown below does not come from the
    // fallback for an index out of range.
    GameManager::Instance().LastSelected = 2;
    start();
    nlohmann::json players = saved()["players"];
    ASSERT_EQ(players.size(), 4u);
    EXPECT_EQ(players[0], (nlohmann::json{{"Name", "Red"}, {"Locked", false}}));
    EXPECT_EQ(players[1], (nlohmann::json{{"Name", "Green"}, {"Locked", true}}));
    EXPECT_EQ(garage->current, 0);
    EXPECT_EQ(text(ui->nameText), "Red");
    EXPECT_TRUE(garage->Players[0].PlayerObject->activeSelf());
    EXPECT_FALSE(garage->Players[1].PlayerObject->activeSelf());
    EXPECT_FALSE(shown(ui->PrevBtn));
    EXPECT_TRUE(shown(ui->NextBtn));
}

TEST_F(Garage, SavedRecordsAreMatchedByNameAndUnknownOnesKept) {
    struct Case {
        const char* what;
        std::vector<PlayerSaveableAttributes> saved;
        std::vector<bool> locks;  // Red, Green, Blue, Black after the merge
        size_t records;
    };
    // In the first row only Green has a record, and it says unlocked. Red is free in the
    // catalogue, while Blue and Black have no record and keep their catalogue lock, which gives
    // false, false, true, true.
    const Case cases[] = {
        {"shorter list: the known bike keeps its purchase", {{"Green", false}}, {false, false, true, true}, 4},
        {"reordered list", {{"Blue", false}, {"Red", false}, {"Green", true}}, {false, true, false, true}, 4},
        {"a bike no longer sold is kept", {{"Old", false}, {"Green", false}}, {false, false, true, true}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MergeRecords writes the locks into the list it is given. A copy per row keeps one row's
        // purchases out of the next.
        std::vector<PlayerAttributes> catalogue = garage->Players;
        auto merged = ZLT_PlayerSelection::MergeRecords(catalogue, c.saved);
        ASSERT_EQ(merged.size(), c.records);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(catalogue[i].Locked, c.locks[i]) << catalogue[i].Name;
            EXPECT_EQ(merged[i].Name, catalogue[i].Name) << "catalogue order first";
        }
        // With five records the extra one follows the four of the catalogue, so the bike no longer
        // sold sits at index 4 with its purchase intact.
        if (c.records == 5) {
            EXPECT_EQ(merged[4], (PlayerSaveableAttributes{"Old", false}));
        }
    }
}

TEST_F(Garage, LockRulesOfTheShownBike) {
    struct Case {
        int bike, level;
        bool locked, play, buy, lockIcon;
        std::string info;
    };
    // The rows share one garage and their order counts: Black is looked at below its level first,
    // because reaching level 3 clears its Locked flag for good.
    const Case cases[] = {
        {0, 1, false, true, false, false, ""},              // free
        {1, 1, true, false, true, true, ""},                // for sale
        {3, 2, true, false, false, true, "Reach level 3"},  // waits for a level
        {3, 3, false, true, false, false, ""},              // the level reached
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bike " + std::to_string(c.bike) + " at level " + std::to_string(c.level));
        save().Level = c.level;
        // The index is set directly and the UI redrawn by hand; no frame runs in this test.
        garage->current = c.bike;
        garage->UpdateUI();
        const PlayerAttributes& b = garage->Players[static_cast<size_t>(c.bike)];
        EXPECT_EQ(b.Locked, c.locked);
        EXPECT_EQ(shown(ui->PlayLevelsBtn), c.play);
        EXPECT_EQ(shown(ui->buyBtn), c.buy);
        EXPECT_EQ(shown(ui->cashPriceText), c.buy);
        EXPECT_EQ(shown(ui->lockedIndicator), c.lockIcon);
        EXPECT_EQ(text(ui->InfoText), c.info);
    }
}

TEST_F(Garage, BuyingWithExactlyEnoughCoinsUnlocksAndSavesBothInOneWrite) {
    // Exactly the price of Green, so a check that asked for more coins than the price would refuse
    // the sale.
    save().Coins = 300;
    start();
    garage->Next();
    EXPECT_EQ(ui->cashPriceText->getComponentInChildren<Text>()->text, "300");
    int writes = 0;
    // Installed after start(), so writes made by the start are not counted. Each write is counted
    // once, at its Open step, and returning false lets it go ahead.
    engine::setDataWriteFailureHook([&](engine::DataWriteStep step) {
        writes += step == engine::DataWriteStep::Open;
        return false;
    });
    garage->BuyCurrentPlayerWithCashPrice(notEnough);
    garage->BuyCurrentPlayerWithCashPrice(notEnough);  // a second tap in the same frame
    // The hook refers to the local counter, so it must be gone before the test returns.
    engine::setDataWriteFailureHook({});
    EXPECT_EQ(writes, 1) << "coins and unlock written together";
    EXPECT_EQ(save().Coins, 0);
    EXPECT_EQ(saved()["Coins"], 0);
    EXPECT_EQ(saved()["players"][1]["Locked"], false);
    EXPECT_FALSE(shown(ui->buyBtn));
    EXPECT_TRUE(shown(ui->PlayLevelsBtn));
    EXPECT_FALSE(notEnough->activeSelf());
}

TEST_F(Garage, RefusedPurchasesChangeNothing) {
    struct Case {
        const char* what;
        int coins, price, levelRequired;
        bool panel;
    };
    // The last row has far more coins than the price of 0, so only the level gate can be what
    // refuses the sale.
    const Case cases[] = {
        {"one coin short shows the panel", 299, 300, -1, true},
        {"a negative price is an authoring fault, not free coins", 50, -100, -1, false},
        {"a level-gated bike is never bought", 5000, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left the panel open, so it is closed before this row's result is
        // read.
        notEnough->setActive(false);
        save().Coins = c.coins;
        garage->Players[1].cashPrice = c.price;
        garage->Players[1].LevelRequired = c.levelRequired;
        garage->Players[1].Locked = true;
        garage->current = 1;
        ZLT_SaveLoad::SaveProgress();
        // Taken after the row's own save, so that a write that alters the file in any way shows up
        // in the comparison.
        const std::string before = data.get("SavedGame.json");
        garage->BuyCurrentPlayerWithCashPrice(notEnough);
        EXPECT_EQ(save().Coins, c.coins);
        EXPECT_TRUE(garage->Players[1].Locked);
        EXPECT_EQ(data.get("SavedGame.json"), before);
        EXPECT_EQ(notEnough->activeSelf(), c.panel);
    }
}

TEST_F(Garage, StatBarsAndStepButtons) {
    // Each value is half of its bar's range: with a linear fill, 0.5 puts the full bars at 360,
    // 100 and 150.
    garage->Players[0].Speed = 180;
    garage->Players[0].Handling = 50;
    garage->Players[0].Acceleration = 75;
    start();
    EXPECT_FLOAT_EQ(ui->Speed_Bar->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(ui->Handling_Bar->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(ui->Acceleration_Bar->fillAmount, 0.5f);
    showBike(3);
    EXPECT_FALSE(shown(ui->NextBtn));
    EXPECT_TRUE(shown(ui->PrevBtn));
    garage->Next();  // past the end (a key or a scenario): stays on the last bike
    EXPECT_EQ(garage->current, 3);
    EXPECT_EQ(GameManager::Instance().LastSelected, 3);
}

TEST_F(Garage, GoingOnTakesTheShownBikeOnceAndNeverALockedOne) {
    start();
    garage->Next();  // Green, for sale
    garage->PlayLevels();
    // Gives a wrongly started load time to replace the scene before the name is checked.
    frames(3);
    EXPECT_EQ(sceneName(), "Host") << "a locked bike cannot be ridden";
    garage->Previous();
    garage->PlayLevels();
    // The repeated start and the step back both come while the load is pending. The first choice
    // must win, with bike 0 and the level selection as the outcome.
    garage->PlayLevels();
    garage->BackBtn();  // back during the loading screen
    EXPECT_TRUE(ui->LoadingScreen->activeSelf());
    EXPECT_EQ(GameManager::Instance().CurrentPlayer, 0);
    frames(4);
    EXPECT_EQ(sceneName(), "LevelSelection");
}

TEST_F(Garage, AMissingModelIsReportedAndTheBikeStillShows) {
    garage->Players[1].PlayerObject = nullptr;
    start();
    garage->Next();
    EXPECT_EQ(text(ui->nameText), "Green");
    EXPECT_TRUE(shown(ui->buyBtn));
    EXPECT_TRUE(log.contains("Garage: bike \"Green\" has no PlayerObject (showroom model)"));
}

TEST_F(Garage, ALastChosenBikeOutsideTheCatalogueShowsTheFirst) {
    // One saved record makes this more than a first visit, so the remembered index 9 is really
    // checked against the valid range 0 to 3.
    save().players = {{"Red", false}};
    GameManager::Instance().LastSelected = 9;
    start();
    EXPECT_EQ(garage->current, 0);
    EXPECT_TRUE(log.contains("Garage: the last chosen bike 9 is not in the catalogue of 4; showing the first"));
}

}  // namespace
}  // namespace frontendtest
