#pragma once
// Text of 32-bit floats for files people may read: the shortest decimal that reads back as the
// same float (0.4f is "0.4", not the double expansion 0.4000000059604645).
#include <string>

namespace engine {

// Shortest round-trip text of a float; integral values have no fraction ("1"). Not finite values
// have no JSON form and are written as 0.
std::string floatToText(float value);

// The float a JSON reader's double stands for. Going through the double's shortest text avoids
// the double rounding of a plain cast, so floatFromJsonDouble(stod(floatToText(f))) == f always.
float floatFromJsonDouble(double value);

}  // namespace engine
