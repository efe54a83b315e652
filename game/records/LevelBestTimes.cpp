/*
 * Fills the labels once, in start(): the stored bests are first reduced to one time per level,
 * then each child of the panel is matched to its level by name. Later records need another start()
 * to appear.
 */
#include "game/records/LevelBestTimes.h"

#include <charconv>
#include <map>

#include "engine/ui/Text.h"
#include "game/records/RideRecorder.h"
#include "game/state/SaveData.h"

namespace game {

void LevelBestTimes::start() {
    engine::SceneObject* panel = levelsPanel.get();
    if (!panel) return;
    std::map<int, double> best;  // level: fastest run on any bike
    if (platform::RecordsStore* store = RideRecorder::store())
        for (const platform::RunRecord& r : store->bests())
            if (auto it = best.find(r.level); it == best.end() || r.totalSeconds < it->second)
                best[r.level] = r.totalSeconds;
    // Without save data only level 1 counts as unlocked.
    const int unlocked = SaveData::Instance ? SaveData::Instance->Level : 1;
    shown_ = 0;
    for (engine::Transform* child : panel->transform().children()) {
        int level = 0;
        const std::string& name = child->object().name;
        // Children whose names do not begin with a number are skipped; "3b" would still read as 3.
        if (std::from_chars(name.data(), name.data() + name.size(), level).ec != std::errc()) continue;
        engine::Transform* label = child->find("BestTime");
        auto* text = label ? label->object().getComponent<engine::Text>() : nullptr;
        if (!text) continue;
        const auto it = best.find(level);
        const bool show = it != best.end() && level <= unlocked;
        if (show) {
            text->text = "Best " + RideRecorder::FormatTime(it->second);
            ++shown_;
        }
        // Set either way, so a label authored as visible is hidden when it has no time to show.
        label->object().setActive(show);
    }
}

}  // namespace game
