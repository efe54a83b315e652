/*
 * Resolves part paths to transforms and finds the tracked part each one hangs from. Both results
 * keep the order and length of the list they are given, so one index serves path, transform and
 * anchor alike.
 */
#include "game/records/TrackedParts.h"

namespace game {

std::vector<engine::Transform*> findTrackedParts(const engine::Transform& root, const std::vector<std::string>& paths) {
    std::vector<engine::Transform*> parts;
    parts.reserve(paths.size());
    // A path that finds nothing still takes its slot, or later indices would shift.
    for (const std::string& p : paths) parts.push_back(root.find(p));
    return parts;
}

std::vector<int> trackedAnchors(const std::vector<engine::Transform*>& parts) {
    std::vector<int> anchors(parts.size(), -1);
    // A candidate replaces the current anchor only when it lies below it. With A over B over C, C
    // ends on B whichever of the two is met first.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = 0; j < parts.size(); ++j)
            if (i != j && parts[i] && parts[j] && parts[i]->isChildOf(*parts[j]) &&
                (anchors[i] < 0 || parts[j]->isChildOf(*parts[size_t(anchors[i])])))
                anchors[i] = int(j);
    return anchors;
}

}  // namespace game
