/*
 * Runs the garage: it merges the bike catalogue with the saved lock states, shows one bike at a
 * time, sells locked ones for coins and passes the chosen one on to level selection. start
 * validates the catalogue, merges the records, restores the last viewed index and draws. From then
 * on Next, Previous and a purchase change current or the bike's state and call UpdateUI, which
 * redraws everything from Players and SaveData. The save knows bikes by name, while GameManager
 * knows them by index. PlayLevels claims sceneChange before LoadScene runs, and update follows
 * that load through async.
 */
#include "game/frontend/ZLT_PlayerSelection.h"

#include <algorithm>
#include <set>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/ScreenFader.h"
#include "game/SceneNames.h"
#include "game/ads/MyAdsManager.h"
#include "game/ads/ZLT_AdsManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

using engine::SceneObject;

namespace {
// These helpers skip unset references, so a garage scene may leave widgets out.
void setText(const engine::Ref<engine::Text>& t, std::string s) {
    if (engine::Text* text = t.get()) text->text = std::move(s);
}
void setFill(const engine::Ref<engine::Image>& i, float fill) {
    if (engine::Image* image = i.get()) image->setFillAmount(fill);
}
// Switches the component's whole object, so its children appear and vanish with it.
template <class C> void setShown(const engine::Ref<C>& c, bool on) {
    if (C* comp = c.get()) comp->object().setActive(on);
}
}  // namespace

// Builds the list to save: catalogue bikes first, in catalogue order, then saved records whose
// names the catalogue lacks. Keeping those means a bike taken out of the catalogue does not lose
// its unlock.
std::vector<PlayerSaveableAttributes> ZLT_PlayerSelection::RecordsOf(
    const std::vector<PlayerAttributes>& catalogue, const std::vector<PlayerSaveableAttributes>& saved) {
    std::vector<PlayerSaveableAttributes> out;
    std::set<std::string> names;
    for (const PlayerAttributes& bike : catalogue) {
        out.push_back({bike.Name, bike.Locked});
        names.insert(bike.Name);
    }
    for (const PlayerSaveableAttributes& r : saved)
        if (names.insert(r.Name).second) out.push_back(r);
    return out;
}

// The saved lock state wins over the authored one, and a bike without a record keeps its authored
// state. With A and B locked in the catalogue and B unlocked plus an unknown C saved, the result
// is A locked, B unlocked, then C.
std::vector<PlayerSaveableAttributes> ZLT_PlayerSelection::MergeRecords(
    std::vector<PlayerAttributes>& catalogue, const std::vector<PlayerSaveableAttributes>& saved) {
    for (PlayerAttributes& bike : catalogue) {
        auto it = std::find_if(saved.begin(), saved.end(),
                               [&](const PlayerSaveableAttributes& r) { return r.Name == bike.Name; });
        if (it != saved.end()) bike.Locked = it->Locked;
    }
    return RecordsOf(catalogue, saved);
}

// ---- start-up --------------------------------------------------------------------------------

void ZLT_PlayerSelection::onEnable() {
    ZLT_AdsManager::HideBanner();
    engine::App* app = engine::App::currentOrNull();
    soundFX = app ? app->find(names::kSoundSfx) : nullptr;
    if (!SaveData::Instance) frontend::BeginScene();
    SetVolume();
}

void ZLT_PlayerSelection::SetVolume() {
    SceneObject* o = soundFX.get();
    frontend::SetVolume(o ? o->getComponent<engine::AudioSource>() : nullptr, SaveData::Instance->volume);
    frontend::SetVolume(pressing.get(), SaveData::Instance->buttonPress);
}

void ZLT_PlayerSelection::start() {
    if (auto* fader = object().scene()->findObjectOfType<engine::ScreenFader>()) fader->fadeOut(kFadeSeconds);
    frontend::BeginScene();
    if (engine::Slider* bar = Selection_UI.FillBar.get()) bar->setValue(0);
    frontend::SetActive(Selection_UI.LoadingScreen, false);
    // Only logs what it finds; the garage still opens with a faulty catalogue.
    CheckCatalogue();

    GameManager& game = GameManager::Instance();
    // Has to come before the merge, which fills an empty players list from the catalogue and would
    // hide that the progress is new.
    if (SaveData::Instance->players.empty()) game.LastSelected = 0;
    LocalLoadSavedPlayersData();

    // The index may date from a catalogue of another size: 5 is out of range for four bikes and
    // falls back to 0.
    if (game.LastSelected < 0 || game.LastSelected >= static_cast<int>(Players.size())) {
        if (!Players.empty())
            engine::log::warning("Garage: the last chosen bike {} is not in the catalogue of {}; showing the first",
                                 game.LastSelected, Players.size());
        game.LastSelected = 0;
    }
    current = game.LastSelected;
    UpdateUI();
    if (MyAdsManager* ads = MyAdsManager::Instance()) ads->showBanenr();
    AnalyticsEvents::Event("playerselection_started", "playerselection_started", "started");
}

void ZLT_PlayerSelection::CheckCatalogue() const {
    if (Players.empty()) engine::log::error("Garage: the catalogue Players is empty");
    std::set<std::string> names;
    for (const PlayerAttributes& bike : Players) {
        if (!names.insert(bike.Name).second)
            engine::log::error("Garage: two catalogue bikes are named \"{}\"; the save tells bikes apart by name",
                               bike.Name);
        if (!bike.PlayerObject)
            engine::log::error("Garage: bike \"{}\" has no PlayerObject (showroom model)", bike.Name);
        if (bike.cashPrice < 0)
            engine::log::error("Garage: bike \"{}\" has a negative cashPrice {}; it cannot be bought", bike.Name,
                               bike.cashPrice);
    }
}

void ZLT_PlayerSelection::LocalLoadSavedPlayersData() {
    std::vector<PlayerSaveableAttributes>& saved = SaveData::Instance->players;
    std::vector<PlayerSaveableAttributes> merged = MergeRecords(Players, saved);
    // Writes the save only if the merge changed something, so an ordinary visit to the garage
    // causes no write.
    if (merged != saved) {
        saved = std::move(merged);
        ZLT_SaveLoad::SaveProgress();
    }
}

void ZLT_PlayerSelection::StorePlayersData() {
    // RecordsOf returns a new list, so reading the old players while replacing them is sound.
    SaveData::Instance->players = RecordsOf(Players, SaveData::Instance->players);
}

// ---- drawing ---------------------------------------------------------------------------------

PlayerAttributes* ZLT_PlayerSelection::shown() {
    // Null stands for an empty catalogue or an index out of range; callers check it before use.
    if (current < 0 || current >= static_cast<int>(Players.size())) return nullptr;
    return &Players[static_cast<size_t>(current)];
}

void ZLT_PlayerSelection::UpdateUI() {
    const SaveData& save = *SaveData::Instance;
    Selection_Elements& ui = Selection_UI;
    setText(ui.availableCashText, std::to_string(save.Coins));
    // Runs over the whole catalogue, so the previous model is hidden whichever way current moved.
    for (size_t i = 0; i < Players.size(); ++i)
        frontend::SetActive(Players[i].PlayerObject, static_cast<int>(i) == current);
    PlayerAttributes* bike = shown();
    if (!bike) return;
    engine::log::info("Garage shows bike {} \"{}\"", current, bike->Name);

    setText(ui.nameText, bike->Name);
    // The cast comes before the division so that an integer stat does not lose its fraction.
    setFill(ui.Speed_Bar, static_cast<float>(bike->Speed) / PlayerAttributes::kFullSpeed);
    setFill(ui.Handling_Bar, static_cast<float>(bike->Handling) / PlayerAttributes::kFullHandling);
    setFill(ui.Acceleration_Bar, static_cast<float>(bike->Acceleration) / PlayerAttributes::kFullAcceleration);
    setText(ui.InfoText, "");

    bool forSale = false;
    if (bike->levelGated()) {
        // A level-gated bike's lock is worked out afresh on each draw, whatever the save said:
        // with LevelRequired 5 it is locked at Level 4 and open at 5. It is never for sale.
        bike->Locked = save.Level < bike->LevelRequired;
        if (bike->Locked) setText(ui.InfoText, bike->Info);
    } else {
        forSale = bike->Locked;
    }
    // Three states result: open shows play, locked by price shows the lock with the buy button and
    // price, and locked by level shows the lock with the info text.
    setShown(ui.PlayLevelsBtn, !bike->Locked);
    setShown(ui.lockedIndicator, bike->Locked);
    setShown(ui.buyBtn, forSale);
    frontend::SetActive(ui.cashPriceText, forSale);
    if (SceneObject* price = ui.cashPriceText.get()) {
        if (auto* text = price->getComponentInChildren<engine::Text>(true))
            text->text = std::to_string(bike->cashPrice);
    }

    frontend::SetActive(ui.PrevBtn, current > 0);
    frontend::SetActive(ui.NextBtn, current < static_cast<int>(Players.size()) - 1);
    // Remembers the bike being viewed, even a locked one; CurrentPlayer is set only when the
    // player rides.
    GameManager::Instance().LastSelected = current;
}

// ---- buttons ---------------------------------------------------------------------------------

void ZLT_PlayerSelection::Next() {
    // The cast to int matters for an empty catalogue: the limit becomes -1 and the method returns,
    // where an unsigned size would wrap to a huge number.
    if (current >= static_cast<int>(Players.size()) - 1) return;
    ++current;
    UpdateUI();
}

void ZLT_PlayerSelection::Previous() {
    if (current <= 0) return;
    --current;
    UpdateUI();
}

void ZLT_PlayerSelection::BuyCurrentPlayerWithCashPrice(SceneObject* Panel) {
    PlayerAttributes* bike = shown();
    if (!bike || !bike->Locked || bike->levelGated() || sceneChange.started()) return;  // nothing to buy
    // A negative price would pass the coin test below and add coins when subtracted.
    if (bike->cashPrice < 0) {
        engine::log::error("Garage: bike \"{}\" has a negative cashPrice {}; it cannot be bought", bike->Name,
                           bike->cashPrice);
        return;
    }
    SaveData& save = *SaveData::Instance;
    // An exact match is enough: 500 coins buy a bike for 500 and leave 0. Panel is optional and
    // opens only when the coins fall short.
    if (save.Coins < bike->cashPrice) {
        if (Panel) Panel->setActive(true);
        return;
    }
    engine::log::info("Current player index: {}", current);
    // Coins and the unlock go into one save: no crash between two writes can take the coins and
    // leave the bike locked.
    save.Coins -= bike->cashPrice;
    bike->Locked = false;
    // Copies the changed lock state from Players into the save record; SaveProgress alone would
    // store the old one.
    StorePlayersData();
    ZLT_SaveLoad::SaveProgress();
    UpdateUI();
}

void ZLT_PlayerSelection::PlayLevels() {
    PlayerAttributes* bike = shown();
    if (!bike) return;
    if (bike->Locked) {
        engine::log::warning("Garage: bike \"{}\" is locked and cannot be ridden", bike->Name);
        return;
    }
    if (!sceneChange.Claim("PlayLevels")) return;
    // Stored before the load starts, so the choice is in place when the next scene comes up.
    GameManager::Instance().CurrentPlayer = current;
    GameManager::Instance().LastSelected = current;
    startCoroutine(LoadScene(NextScene));
    AnalyticsEvents::Event("playerselection_ended", "playerselection_ended", "started");
}

engine::Sequence ZLT_PlayerSelection::LoadScene(Scenes scene) {
    frontend::SetActive(Selection_UI.LoadingScreen, true);
    if (LoadingSequence) {
        ZLT_AdsManager::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        // async is still unset during this hold, so the bar stays at the 0 that start gave it.
        co_await engine::WaitForSeconds{kLoadingHoldSeconds};
    }
    async = engine::App::current().loadSceneAsync(ToString(scene));
    if (!async) {
        frontend::SetActive(Selection_UI.LoadingScreen, false);
        // Without giving the claim back, a failed load would leave the play and back buttons dead.
        sceneChange.Release();
        co_return;
    }
    // Polled rather than a WaitUntil: GCC 12 destroys a capturing lambda temporary of a co_await
    // expression twice when the sequence is stopped while it waits.
    const std::shared_ptr<engine::AsyncOperation> op = async;
    while (!op->isDone) co_await engine::NextFrame{};
}

void ZLT_PlayerSelection::BackBtn() { sceneChange.Load(PreviousScene); }

void ZLT_PlayerSelection::update() {
    if (engine::Device::platform() == engine::RuntimePlatform::Android && engine::Input::backKeyDown()) BackBtn();
    if (async) {
        if (engine::Slider* bar = Selection_UI.FillBar.get())
            bar->setValue(async->progress >= kActivationProgress ? 1.0f : async->progress);
    }
    // Set every frame, so the image follows the connection while the garage is open.
    frontend::SetActive(blackIMage, engine::Device::online());
}

}  // namespace game
