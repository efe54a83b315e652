#pragma once
// Scenes and templates (prefabs) from JSON files under content/ (format: content/README.md).
//
// Loading is all-or-nothing: every problem is collected as a ContentError naming the file, the
// JSON location and the object, and a scene with errors does not start.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Prefab.h"

namespace engine {

class App;
class Scene;

struct ContentError {
    std::string file;        // relative to content/: "scenes/Menu.json"
    std::string location;    // JSON pointer: "/objects/0/components/1/fields/speed"
    std::string objectPath;  // "/Canvas/Timer", empty when the error is not about an object
    std::string message;
    // "content/scenes/Menu.json:/objects/0/components/1/fields/speed: /Canvas/Timer: unknown field 'speed' of Text"
    std::string text() const;
};

// Builds a scene file's objects into `scene` inside a build scope (no hooks run), resolves every
// reference, and checks every event binding. False when anything was wrong.
bool buildSceneFile(const std::string& relative, Scene& scene, std::vector<ContentError>& errors);
// The same from an already parsed document; `file` is used in messages.
bool buildSceneJson(const nlohmann::json& doc, const std::string& file, Scene& scene,
                    std::vector<ContentError>& errors);

// Loads and checks a prefab file once (cached by path); errors leave the reference empty.
PrefabRef loadPrefabRef(const std::string& relative, std::vector<ContentError>& errors);

// Names of root objects of a scene file that the game's own set-up destroys as the scene wakes,
// before anything can see them (the gameplay scene keeps only the level played). A game run leaves
// them unbuilt, templates unread: references into them read as empty, as they do once the roots
// are destroyed, and an authoring check can tell such a field (AuthoringReport::leftOut). Only
// roots named in the file itself qualify. Checking content (tests, `inspect`) builds every root.
using UnbuiltRoots = std::function<std::vector<std::string>(const std::string& file, const nlohmann::json& doc)>;
// Returns the rule it replaces.
UnbuiltRoots setUnbuiltRoots(UnbuiltRoots rule);

// Registers every scene listed in content/scenes/index.json ({"scenes": ["Menu", ...]}, build
// index = position) with the app, each built from content/scenes/<name>.json when loaded, and adds
// the system that keeps objects marked "persistent" across loads. False when the index is unusable.
bool registerContentScenes(App& app, std::vector<ContentError>& errors);
// Names in content/scenes/index.json, in build order (empty and an error when unreadable).
std::vector<std::string> contentSceneNames(std::vector<ContentError>& errors);

// Loads every scene in the index and every prefab under content/ into scratch scenes.
std::vector<ContentError> checkAllContent();

// Forgets cached prefabs and assets (tests that switch the content folder).
void clearContentCache();

}  // namespace engine
