#pragma once
// A text that names the keys as the player has bound them ("{X} brake" shows "X brake" until rear
// brake is moved to another key). Filled in whenever its object is shown.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Reflect.h"

namespace game {

class KeyHint : public engine::Behaviour {
public:
    ENGINE_TYPE(KeyHint)

    std::string format;  // the text with {Key} and {Axis+} / {Axis-} tokens (KeyLabels.h)

    template <class V> void reflect(V& v) { v.field("format", format); }

    void onEnable() override;
};

}  // namespace game
