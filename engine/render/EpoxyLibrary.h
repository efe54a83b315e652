#pragma once
// libepoxy, opened with the first OpenGL context instead of linked: it relocates some 3,500 symbols
// at every start, and a headless run never draws.
#include <string>

namespace engine {

// Opens libepoxy and points every GL function our code can name at epoxy's dispatch. Once a
// context is current and before the first GL call; later calls return the first answer. False
// (and `error`) without the library.
bool openEpoxy(std::string& error);

}  // namespace engine
