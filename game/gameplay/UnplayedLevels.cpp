/*
 * Works out from the scene's JSON which level roots are not needed for the current level.
 * findController searches the object tree for the gameplay controller and its Levels;
 * unplayedLevelRoots then turns each LevelObject path into a root name and leaves out those that
 * must stay. Whenever the data is ambiguous or not of the expected shape the answer is an empty
 * list, so no root is named on a guess.
 */
#include "game/gameplay/UnplayedLevels.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game/gameplay/ZLT_GameController.h"
#include "game/state/GameManager.h"

namespace game {

namespace {

using nlohmann::json;

struct Found {
    const json* levels = nullptr;  // the controller's "Levels" field
    std::string root;              // the name of the root that holds the controller
    int controllers = 0;
};

// Walks the children depth first, handing the top root's name down unchanged. It goes on after a
// match because the caller needs to know that there is exactly one controller.
void findController(const json& object, const std::string& root, Found& found) {
    if (!object.is_object()) return;
    if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
        for (const json& c : *cs)
            if (c.is_object() && c.value("type", "") == ZLT_GameController::kTypeName) {
                ++found.controllers;
                found.root = root;
                auto f = c.find("fields");
                found.levels = f != c.end() && f->is_object() && f->contains("Levels") ? &(*f)["Levels"] : nullptr;
            }
    if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
        for (const json& child : *ch) findController(child, root, found);
}

}  // namespace

std::vector<std::string> unplayedLevelRoots(const std::string&, const json& doc) {
    auto objects = doc.is_object() ? doc.find("objects") : doc.end();
    if (!doc.is_object() || objects == doc.end() || !objects->is_array()) return {};
    Found found;
    for (const json& o : *objects)
        if (o.is_object())
            findController(o, o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "", found);
    if (found.controllers != 1 || !found.levels || !found.levels->is_array()) return {};
    const json& levels = *found.levels;
    const int current = GameManager::Instance().CurrentLevel;
    // Levels count from 1: with five of them 1 to 5 pass, and level 3 is roots[2].
    if (current < 1 || static_cast<size_t>(current) > levels.size()) return {};

    std::vector<std::string> roots;  // each level's root name, in order
    for (const json& level : levels) {
        const json* path = level.is_object() && level.contains("LevelObject") ? &level["LevelObject"] : nullptr;
        if (!path || !path->is_string()) return {};
        const std::string& p = path->get_ref<const std::string&>();
        // Accepts only the path of a root: "/LevelA" gives "LevelA", while "/LevelA/Props" or a
        // name with '#' empties the whole result.
        if (p.size() < 2 || p[0] != '/' || p.find_first_of("/#", 1) != std::string::npos) return {};
        roots.push_back(p.substr(1));
    }
    // Only inactive roots: an active one would wake before the controller destroys it.
    auto inactiveRoot = [&](const std::string& name) {
        int matches = 0;
        bool inactive = false;
        for (const json& o : *objects)
            if (o.is_object() && o.contains("name") && o["name"] == name) {
                ++matches;
                inactive = o.contains("active") && o["active"] == false;
            }
        // Two roots of the same name cannot be told apart, so the name fails even if both are
        // inactive.
        return matches == 1 && inactive;
    };
    const std::string& played = roots[static_cast<size_t>(current - 1)];
    std::vector<std::string> out;
    for (const std::string& r : roots) {
        // Levels may share a root, so the played level's root is kept whichever entry names it, as
        // is the one holding the controller; a repeated name is listed once.
        if (r == played || r == found.root || std::find(out.begin(), out.end(), r) != out.end()) continue;
        // One unsuitable root gives up the whole list, not just its own entry.
        if (!inactiveRoot(r)) return {};
        out.push_back(r);
    }
    return out;
}

}  // namespace game
