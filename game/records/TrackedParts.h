#pragma once
// The parts of a bike a ride keeps (wheels, steering, swing arm, rider), found by their paths from
// the bike's root. Each part's pose is kept relative to its nearest tracked ancestor, or the root,
// so a copy with nothing in between (the ghost) or the bike itself (a replay) can put it back.
#include <string>
#include <vector>

#include "engine/core/Transform.h"

namespace game {

// The parts under `root` by path; null where a path finds nothing.
std::vector<engine::Transform*> findTrackedParts(const engine::Transform& root, const std::vector<std::string>& paths);
// For each part, the index of its nearest tracked ancestor; -1 when that is the root.
std::vector<int> trackedAnchors(const std::vector<engine::Transform*>& parts);

}  // namespace game
