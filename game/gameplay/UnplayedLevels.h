#pragma once
// The gameplay scene holds every level, and its controller keeps only the one the game state
// names: as it wakes it destroys the other levels' roots, before anything can see them. So a run
// need not build them (or read their templates) at all; see engine::setUnbuiltRoots.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace game {

// The root names of the levels not played, read from the controller's "Levels" in a scene file.
// Empty (build everything) unless the file is plain: one controller, outside every level root;
// each level's root an inactive root of the file named "/Name"; the current level among them.
std::vector<std::string> unplayedLevelRoots(const std::string& file, const nlohmann::json& doc);

}  // namespace game
