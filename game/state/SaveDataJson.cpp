/*
 * Writes the save record out as text member by member and reads it back through one typed reader
 * per member. The stamp is a hash of the writer's exact output: a load parses the file into the
 * record, writes that record again with the stamp empty and compares hashes. Reader and writer
 * must therefore agree on every member, and a value that read back differently would count as
 * tampering. The readers share one convention: true when the member was taken or is absent, false
 * with `error` set when it has the wrong type.
 */
#include "game/state/SaveDataJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

#include "engine/core/FloatText.h"
#include "engine/core/JsonParse.h"

namespace game {

namespace {

using Json = nlohmann::json;

// dump() supplies the quotes and escapes. Its default error handler would throw on a byte that is
// not UTF-8, hence the explicit one.
void appendString(std::string& out, const std::string& s) {
    // Bytes that are not UTF-8 become U+FFFD, so the file always parses back to what was hashed.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `name` goes out unescaped, so pass only plain literals. The caller adds the value and the comma
// after it.
void appendMember(std::string& out, const char* indent, const char* name) {
    out += indent;
    out += '"';
    out += name;
    out += "\": ";
}

// The parser stores 5 as unsigned and -5 as signed, so each kind gets its own range check before
// narrowing. 3000000000 is above 2147483647 and ends at the error, as does 5.0, which parses as a
// float.
bool readInt(const Json& doc, const char* name, int& into, std::string& error) {
    auto it = doc.find(name);
    if (it == doc.end()) return true;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            uint64_t u = it->get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
                into = static_cast<int>(u);
                return true;
            }
        } else {
            int64_t i = it->get<int64_t>();
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
                into = static_cast<int>(i);
                return true;
            }
        }
    }
    error = std::string("\"") + name + "\" is not a whole number in the range of int";
    return false;
}

bool readFloat(const Json& doc, const char* name, float& into, std::string& error) {
    auto it = doc.find(name);
    if (it == doc.end()) return true;
    if (it->is_number_float()) {
        into = engine::floatFromJsonDouble(it->get<double>());
        return true;
    }
    // A whole number such as 1 is not stored as a float but is still a valid volume. This test
    // must precede is_number_integer(), which is also true for unsigned values: read as int64_t,
    // one above INT64_MAX would turn negative.
    if (it->is_number_unsigned()) {
        into = static_cast<float>(it->get<uint64_t>());
        return true;
    }
    if (it->is_number_integer()) {
        into = static_cast<float>(it->get<int64_t>());
        return true;
    }
    error = std::string("\"") + name + "\" is not a number";
    return false;
}

bool readString(const Json& doc, const char* name, std::string& into, std::string& error) {
    auto it = doc.find(name);
    if (it == doc.end()) return true;
    if (it->is_string()) {
        into = it->get<std::string>();
        return true;
    }
    error = std::string("\"") + name + "\" is not a string";
    return false;
}

// Entries collect in a local list that is moved into `into` only after the last one passed, so a
// bad entry leaves the old list whole. An array that is present replaces the list, even when
// empty. An entry without "Name" or "Locked" keeps that field's default.
bool readPlayers(const Json& doc, std::vector<PlayerSaveableAttributes>& into, std::string& error) {
    auto it = doc.find("players");
    if (it == doc.end()) return true;
    if (!it->is_array()) {
        error = "\"players\" is not an array";
        return false;
    }
    std::vector<PlayerSaveableAttributes> players;
    players.reserve(it->size());
    for (const Json& p : *it) {
        if (!p.is_object()) {
            error = "an entry of \"players\" is not an object";
            return false;
        }
        PlayerSaveableAttributes attr;
        if (!readString(p, "Name", attr.Name, error)) return false;
        if (auto locked = p.find("Locked"); locked != p.end()) {
            if (!locked->is_boolean()) {
                error = "\"Locked\" of an entry of \"players\" is not true or false";
                return false;
            }
            attr.Locked = locked->get<bool>();
        }
        players.push_back(std::move(attr));
    }
    into = std::move(players);
    return true;
}

}  // namespace

// Built by hand because nlohmann::json's default object sorts its keys, which would lose the
// declaration order. Any change to this text, even a space or an added member, makes the stamps of
// existing saves mismatch, and loading then resets them.
std::string SaveDataToJson(const SaveData& d) {
    std::string out;
    // Only an estimate to save regrowing: three bikes reserve 256 + 3 * 64 = 448 bytes, and longer
    // text still fits by growing.
    out.reserve(256 + d.players.size() * 64);
    out += "{\n";
    appendMember(out, "    ", "Level");
    out += std::to_string(d.Level);
    out += ",\n";
    appendMember(out, "    ", "Coins");
    out += std::to_string(d.Coins);
    out += ",\n";
    appendMember(out, "    ", "players");
    if (d.players.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < d.players.size(); ++i) {
            out += "        {\n";
            appendMember(out, "            ", "Name");
            appendString(out, d.players[i].Name);
            out += ",\n";
            appendMember(out, "            ", "Locked");
            out += d.players[i].Locked ? "true" : "false";
            out += "\n        }";
            // JSON allows no comma after the last entry. With two bikes, i = 0 tests 1 < 2 and
            // writes one, i = 1 tests 2 < 2 and does not.
            out += i + 1 < d.players.size() ? ",\n" : "\n";
        }
        out += "    ]";
    }
    out += ",\n";
    appendMember(out, "    ", "hashOfSaveData");
    // Empty while the text to be hashed is made and filled when the file is written, so the two
    // texts differ in this value alone.
    appendString(out, d.hashOfSaveData);
    out += ",\n";
    appendMember(out, "    ", "volume");
    out += engine::floatToText(d.volume);
    out += ",\n";
    appendMember(out, "    ", "buttonPress");
    out += engine::floatToText(d.buttonPress);
    out += ",\n";
    appendMember(out, "    ", "controlSelect");
    out += std::to_string(d.controlSelect);
    out += ",\n";
    appendMember(out, "    ", "rateUs");
    out += std::to_string(d.rateUs);
    out += "\n}";
    return out;
}

bool SaveDataFromJson(std::string_view text, SaveData& into, std::string& error) {
    Json doc;
    // A save holds one short list (the garage's bikes); the limits leave it room to grow.
    if (!engine::parseJson(text, doc, error,
                           {.maxBytes = 1u << 20, .maxDepth = 8, .maxStringBytes = 4096, .maxItems = 10000}))
        return false;
    // find() on an array or a number just returns end(), so without this check the text [] would
    // pass as a save with every member missing.
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // The chain stops at the first member that fails: with "Coins" out of range, Level is already
    // overwritten and the members after Coins are untouched. LoadProgress then replaces the whole
    // record.
    return readInt(doc, "Level", into.Level, error) && readInt(doc, "Coins", into.Coins, error) &&
           readPlayers(doc, into.players, error) && readString(doc, "hashOfSaveData", into.hashOfSaveData, error) &&
           readFloat(doc, "volume", into.volume, error) && readFloat(doc, "buttonPress", into.buttonPress, error) &&
           readInt(doc, "controlSelect", into.controlSelect, error) && readInt(doc, "rateUs", into.rateUs, error);
}

}  // namespace game
