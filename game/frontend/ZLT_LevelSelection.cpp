/*
 * Builds the level grid and carries a tap through to the scene load. start caches the buttons in
 * numeric order, then LevelsInit draws their numbers, locks and markers from the save's Level. A
 * tap goes through PlayLevel, which checks Playable, claims the scene change, stores the level in
 * GameManager and runs LevelStart and LoadAsync as coroutines. LoadAsync leaves its operation in
 * async, which update polls to move the loading bar. The claim in sceneChange keeps play and back
 * from both starting a load.
 */
#include "game/frontend/ZLT_LevelSelection.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/DeviceClass.h"
#include "game/SceneNames.h"
#include "game/ads/MyAdsManager.h"
#include "game/ads/ZLT_AdsManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"

namespace game {

using engine::SceneObject;

namespace {

constexpr int kMarkerChild = 0;  // the newest level's first marker
constexpr int kNewestChild = 1;  // its second marker
constexpr int kLockChild = 2;    // the lock overlay

// A button with fewer children is left alone, so a layout may omit the later ones such as the
// lock.
void showChild(engine::Button& button, int child, bool on) {
    engine::Transform& t = button.object().transform();
    if (child < t.childCount()) t.getChild(child)->object().setActive(on);
}

void setNumber(engine::Button& button, int number) {
    if (auto* text = button.object().getComponentInChildren<engine::Text>(true)) text->text = std::to_string(number);
}

// Accepts a name only if the whole of it is a number: "12" gives 12, while "12a" stops before the
// end and "Level 3" fails at once, so both give nullopt.
std::optional<int> parseLevelName(const std::string& name) {
    int value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc{} || end != name.data() + name.size() || name.empty()) return std::nullopt;
    return value;
}

}  // namespace

void ZLT_LevelSelection::onEnable() {
    engine::App* app = engine::App::currentOrNull();
    soundFX = app ? app->find(names::kSoundSfx) : nullptr;
    if (!SaveData::Instance) frontend::BeginScene();
    SetVolume();
}

void ZLT_LevelSelection::SetVolume() {
    SceneObject* o = soundFX.get();
    frontend::SetVolume(o ? o->getComponent<engine::AudioSource>() : nullptr, SaveData::Instance->volume);
    frontend::SetVolume(ButtonClick.get(), SaveData::Instance->buttonPress);
}

void ZLT_LevelSelection::start() {
    frontend::BeginScene();
    frontend::SetActive(LoadingScreen, false);
    // LevelsInit walks LevelButtons, so the cache has to be filled first.
    CacheButtons();
    LevelsInit();
    ZLT_AdsManager::ShowInterstitial(SequenceID, "Level Selection");
    if (MyAdsManager* ads = MyAdsManager::Instance())
        ads->ShowInterstitialAds(ads->adPriority, PlaceholderName::LevelSelection);
    ZLT_AdsManager::HideBanner();
    if (MyAdsManager* ads = MyAdsManager::Instance()) ads->showBanenr();
    AnalyticsEvents::Event("levelselection_started", "levelselection_started", "started");
}

// Appends to LevelButtons and adds click listeners without clearing either, so it is meant to run
// once per instance; a second run would double both.
void ZLT_LevelSelection::CacheButtons() {
    SceneObject* panel = LevelsPanel.get();
    if (!panel) {
        engine::log::error("ZLT_LevelSelection: LevelsPanel is not set");
        return;
    }
    std::vector<engine::Button*> found;
    panel->getComponentsInChildren<engine::Button>(found);
    std::vector<std::pair<int, engine::Button*>> keyed;
    for (engine::Button* b : found) {
        if (std::optional<int> key = parseLevelName(b->object().name)) keyed.emplace_back(*key, b);
        else
            engine::log::error("ZLT_LevelSelection: level button \"{}\" is not named by a number; it is left out",
                               b->object().path());
    }
    // Compares numbers, not text, so "10" comes after "2". The stable sort keeps buttons with
    // equal numbers in the order they were found.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) {
        engine::Button* b = keyed[i].second;
        LevelButtons.push_back(b);
        // The level is the position after sorting, not the number in the name: buttons named 1, 2
        // and 10 become levels 1, 2 and 3.
        const int level = static_cast<int>(i) + 1;
        // level is captured by value because each listener outlives its loop pass. The click
        // sounds even when PlayLevel refuses the level.
        b->onClick.addListener([this, level] {
            PlayLevel(level);
            if (engine::AudioSource* click = ButtonClick.get()) click->play();
        });
    }
}

// With PlayableLevels 6, six buttons and a saved Level of 3, levels 1 to 3 are open when Locked is
// true and 1 to 6 when it is false. Having a button is a condition in both modes.
bool ZLT_LevelSelection::Playable(int level) const {
    if (level < 1 || level > PlayableLevels || level > static_cast<int>(LevelButtons.size())) return false;
    return !Locked || level <= SaveData::Instance->Level;
}

void ZLT_LevelSelection::LevelsInit() {
    const int L = SaveData::Instance->Level;
    const int N = static_cast<int>(LevelButtons.size());
    for (int i = 0; i < N; ++i) {
        engine::Button* b = LevelButtons[static_cast<size_t>(i)].get();
        if (!b) continue;
        setNumber(*b, i + 1);
        const bool open = Playable(i + 1);
        b->setInteractable(open);
        showChild(*b, kLockChild, !open);
        showChild(*b, kNewestChild, false);
        // In progress mode the first marker is cleared everywhere and set again on the newest
        // level below. In open mode it is cleared on open levels only, so a closed button keeps
        // its authored state.
        if (Locked) showChild(*b, kMarkerChild, false);
        else if (open) showChild(*b, kMarkerChild, false);
    }
    // The markers sit on the newest unlocked level, when the panel has a button for it.
    if (L >= 1 && L <= N) {
        // Levels count from 1 and the list from 0. A saved Level of 9 with six buttons never gets
        // here, so no button is marked as newest.
        engine::Button* newest = LevelButtons[static_cast<size_t>(L - 1)].get();
        if (newest) {
            showChild(*newest, kNewestChild, true);
            if (Locked && PlayableLevels >= 1) showChild(*newest, kMarkerChild, true);
        }
    }
}

void ZLT_LevelSelection::PlayLevel(int level) {
    // LevelsInit already disables closed buttons, but this method is also reachable by name
    // through reflect, so it checks again.
    if (!Playable(level)) {
        engine::log::warning("ZLT_LevelSelection: level {} is locked", level);
        return;
    }
    // Claimed after the lock check, so a refused level does not block later taps.
    if (!sceneChange.Claim("PlayLevel")) return;
    GameManager::Instance().CurrentLevel = level;
    frontend::SetActive(LoadingScreen, true);
    startCoroutine(LevelStart());
    AnalyticsEvents::Event("levelselection_ended", "levelselection_ended", "started");
}

engine::Sequence ZLT_LevelSelection::LevelStart() {
    // The hold below runs on scaled time, so at scale 2 its 2 seconds pass in 1 real second on a
    // low-end device.
    engine::Time::timeScale = isLowEndDevice() ? 2.0f : 1.0f;
    if (LoadingSequence) {
        ZLT_AdsManager::ShowBanner(0, "Loading Screen");
        ZLT_AdsManager::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        co_await engine::WaitForSeconds{kLoadingHoldSeconds};
    }
    co_await startCoroutine(LoadAsync(NextScene));
}

void ZLT_LevelSelection::BackBtn() {
    if (!sceneChange.Claim("BackBtn")) return;
    frontend::SetActive(LoadingScreen, true);
    startCoroutine(GoBack());
}

// Takes the same load path as LevelStart, but without the time scale, the ads or the hold.
engine::Sequence ZLT_LevelSelection::GoBack() { co_await startCoroutine(LoadAsync(PreviousScene)); }

engine::Sequence ZLT_LevelSelection::LoadAsync(Scenes scene) {
    async = engine::App::current().loadSceneAsync(ToString(scene));
    if (!async) {
        // When no load could be started, the screen, the time scale and the claim are all put
        // back, so the player can try again.
        frontend::SetActive(LoadingScreen, false);
        engine::Time::timeScale = 1;
        sceneChange.Release();
        co_return;
    }
    // Polled rather than a WaitUntil: GCC 12 destroys a capturing lambda temporary of a co_await
    // expression twice when the sequence is stopped while it waits.
    const std::shared_ptr<engine::AsyncOperation> op = async;
    while (!op->isDone) co_await engine::NextFrame{};
}

void ZLT_LevelSelection::hideBanner() {
    if (MyAdsManager* ads = MyAdsManager::Instance()) startCoroutine(ads->hideBanner());
}

void ZLT_LevelSelection::update() {
    // The back key goes straight to sceneChange, not through BackBtn, so async stays unset and
    // this class moves no bar for it.
    if (engine::Device::platform() == engine::RuntimePlatform::Android && engine::Input::backKeyDown())
        sceneChange.Load(PreviousScene);
    if (async) {
        // Progress of 0.6 shows as 0.6, but from 0.9 on the bar jumps to full, so it does not
        // appear stuck short of the end.
        if (engine::Slider* bar = FillBar.get())
            bar->setValue(async->progress >= kActivationProgress ? 1.0f : async->progress);
    }
    frontend::SetActive(blackIMage, engine::Device::online());
}

}  // namespace game
