#pragma once
// `motostunt inspect SCENE`: a scene's hierarchy and components as authored (no hooks run).
#include <ostream>
#include <string>

namespace engine {

class Scene;

// Prints every object of the scene with its components, fields and operations.
void printScene(const Scene& scene, std::ostream& out);
// Builds the content scene by name and prints it. 0 when it printed, 1 on content errors (listed
// on `err`), 2 when no such scene exists.
int inspectContentScene(const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace engine
