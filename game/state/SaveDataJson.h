#pragma once
// The save file's text form: indented JSON, members in declaration order, 4 spaces per level,
// floats as the shortest text that reads back as the same 32-bit float. The stamp is computed
// over this exact text, so writing and checking must both come through here.
#include <string>
#include <string_view>

#include "game/state/SaveData.h"

namespace game {

std::string SaveDataToJson(const SaveData& data);

// Overwrites the fields of `into` with the members found in `text`; members missing from the
// text keep their values, unknown members are ignored. False, with the reason in `error`, when
// the text is not a JSON object or a known member has the wrong type (then `into` may be
// partly overwritten).
bool SaveDataFromJson(std::string_view text, SaveData& into, std::string& error);

}  // namespace game
