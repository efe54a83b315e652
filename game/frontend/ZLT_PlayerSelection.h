#pragma once
// The garage: one catalogue bike at a time on the turntable, with its stats, the coin balance,
// and whether it can be ridden; buy a price-locked bike, or go on with the shown one to level
// selection. A level-gated bike follows the saved progress and is never bought.
//
// The save's bike records are matched to the catalogue by Name, and records of bikes that are no
// longer in the catalogue are kept: a catalogue that grows or is reordered never loses a purchase.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "game/frontend/FrontendScene.h"
#include "game/frontend/PlayerAttributes.h"
#include "game/frontend/Selection_Elements.h"
#include "game/state/PlayerSaveableAttributes.h"
#include "game/state/Scenes.h"

namespace game {

class ZLT_PlayerSelection : public engine::Behaviour {
public:
    ENGINE_TYPE(ZLT_PlayerSelection)

    static constexpr float kLoadingHoldSeconds = 3.0f;  // (s, scaled)
    static constexpr float kFadeSeconds = 1.0f;         // (s, real) the screen fades in from black
    static constexpr float kActivationProgress = 0.9f;  // the runtime's load holds here

    // ---- authored ----
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::LevelSelection;
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;
    bool LoadingSequence = false;
    int LoadingSequenceID = 0;
    engine::Ref<engine::SceneObject> blackIMage;
    engine::Ref<engine::AudioSource> pressing;
    // Shown when the coins do not cover the price (the buy button's panel).
    engine::Ref<engine::SceneObject> NotEnoughCoinsPanel;

    // ---- run time ----
    int current = 0;
    engine::Ref<engine::SceneObject> soundFX;

    void onEnable() override;
    void start() override;
    void update() override;

    void Next();
    void Previous();
    void PlayLevels();
    void BackBtn();
    void BuyCurrentPlayerWithCashPrice(engine::SceneObject* Panel);
    // The buy button's binding: the authored not-enough-coins panel.
    void BuyCurrentPlayer() { BuyCurrentPlayerWithCashPrice(NotEnoughCoinsPanel.get()); }
    void UpdateUI();
    void SetVolume();
    void LocalLoadSavedPlayersData();

    // Copies the saved lock of every catalogue bike found by Name into the catalogue and returns
    // the records to keep: the catalogue's, in its order, then saved records of bikes it no longer
    // has. A bike the save does not know keeps its authored lock.
    static std::vector<PlayerSaveableAttributes> MergeRecords(std::vector<PlayerAttributes>& catalogue,
                                                              const std::vector<PlayerSaveableAttributes>& saved);
    // The records of the catalogue as it stands, then the saved ones of bikes it no longer has.
    static std::vector<PlayerSaveableAttributes> RecordsOf(const std::vector<PlayerAttributes>& catalogue,
                                                           const std::vector<PlayerSaveableAttributes>& saved);

    template <class V> void reflect(V& v) {
        v.field("PreviousScene", PreviousScene);
        v.field("NextScene", NextScene);
        v.field("Selection_UI", Selection_UI);
        v.field("Players", Players);
        v.field("LoadingSequence", LoadingSequence);
        v.field("LoadingSequenceID", LoadingSequenceID);
        v.field("blackIMage", blackIMage);
        v.field("pressing", pressing);
        v.field("NotEnoughCoinsPanel", NotEnoughCoinsPanel);
        v.field("current", current);
        v.field("soundFX", soundFX);
        v.method("Next", &ZLT_PlayerSelection::Next);
        v.method("Previous", &ZLT_PlayerSelection::Previous);
        v.method("PlayLevels", &ZLT_PlayerSelection::PlayLevels);
        v.method("BackBtn", &ZLT_PlayerSelection::BackBtn);
        v.method("BuyCurrentPlayerWithCashPrice", &ZLT_PlayerSelection::BuyCurrentPlayer);
        v.method("UpdateUI", &ZLT_PlayerSelection::UpdateUI);
        v.method("SetVolume", &ZLT_PlayerSelection::SetVolume);
        v.method("LocalLoadSavedPlayersData", &ZLT_PlayerSelection::LocalLoadSavedPlayersData);
    }

private:
    void CheckCatalogue() const;
    // The save's bike records from the catalogue as it stands; no write.
    void StorePlayersData();
    engine::Sequence LoadScene(Scenes scene);
    PlayerAttributes* shown();

    std::shared_ptr<engine::AsyncOperation> async;
    frontend::SceneChange sceneChange;
};

}  // namespace game
