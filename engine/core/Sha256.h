#pragma once
// SHA-256 of a byte string, as 64 lower-case hexadecimal digits (the save file's stamp).
#include <string>
#include <string_view>

namespace engine {

std::string sha256Hex(std::string_view bytes);

}  // namespace engine
