#include "game/state/StateGlobals.h"

#include <functional>

#include "engine/core/GlobalState.h"
#include "engine/core/Reflect.h"
#include "game/state/GameManager.h"
#include "game/state/SaveData.h"
#include "game/state/ZLT_SaveLoad.h"

namespace game {

namespace {

// ZLT_SaveLoad is all static; this record only carries its operations to the scenario runner.
struct SaveLoadOperations {
    template <class V> void reflect(V& v) {
        v.method("SaveProgress", &ZLT_SaveLoad::SaveProgress);
        v.method("LoadProgress", &ZLT_SaveLoad::LoadProgress);
        v.method("DeleteProgress", &ZLT_SaveLoad::DeleteProgress);
    }
};

}  // namespace

void registerStateGlobals() {
    // Looked up on every access: the instances are created lazily and SaveData's is replaced by
    // the main menu's reset.
    engine::registerGlobal<GameManager>("GameManager",
                                        std::function<GameManager*()>([] { return &GameManager::Instance(); }));
    engine::registerGlobal<SaveData>("SaveData", std::function<SaveData*()>([] { return SaveData::Instance.get(); }));
    static SaveLoadOperations saveLoad;
    engine::registerGlobal("ZLT_SaveLoad", saveLoad);
    engine::addGlobalReset("game state and the loaded save", [] {
        GameManager::ResetInstance();
        SaveData::Instance.reset();
    });
}

}  // namespace game
