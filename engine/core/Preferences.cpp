/*
 * Keeps int, float and string settings in one in-memory map backed by a JSON file. Apart from
 * reload(), the public calls reach the map through loaded(), which reads the file on first use and
 * again when the data folder generation has changed. Setters and deletes change the map and then
 * rewrite the whole file, skipping the write when nothing would change. A failed read leaves the
 * map empty; a failed write is logged and the new value stays in memory.
 */
#include "engine/core/Preferences.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <variant>

#include "engine/core/DataFolder.h"
#include "engine/core/FloatText.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;
// 1 << 20 is 1048576 bytes; the same limit is given to the file read and to the parser.
constexpr size_t kMaxFileBytes = 1 << 20;

struct Store {
    // std::less<> lets find() take a string_view without building a std::string.
    std::map<std::string, Value, std::less<>> values;
    uint64_t loadedGeneration = 0;  // data folder generation the values came from; 0: not loaded
};

Store& store() {
    static Store s;
    return s;
}

void load(Store& s) {
    s.values.clear();
    // Set before the read, so a missing or broken file also counts as loaded and is not read and
    // reported again on every access.
    s.loadedGeneration = dataDirGeneration();
    DataReadResult r = readUserFile(UserFolder::Config, Preferences::kFileName, kMaxFileBytes);
    if (r.status == DataReadResult::Status::Missing) return;
    if (!r.ok()) {
        log::warning("Preferences file {} could not be read ({}); starting with no preferences", Preferences::kFileName,
                     r.error);
        return;
    }
    nlohmann::json doc;
    std::string why;
    if (!parseJson(r.text, doc, why, {.maxBytes = kMaxFileBytes, .maxDepth = 8, .maxStringBytes = 64u << 10})) {
        log::warning("Preferences file {} is not valid JSON ({}); starting with no preferences", Preferences::kFileName,
                     why);
        return;
    }
    if (!doc.is_object()) {
        log::warning("Preferences file {} is not a JSON object; starting with no preferences", Preferences::kFileName);
        return;
    }
    for (auto& [key, v] : doc.items()) {
        if (v.is_number_integer()) {
            // Clamping comes before the signed cast. Otherwise 18446744073709551615 would wrap to
            // -1 and pass the int range check below; clamped, it fails that check and is ignored.
            int64_t i = v.is_number_unsigned()
                            ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), uint64_t(INT64_MAX)))
                            : v.get<int64_t>();
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
                s.values.emplace(key, static_cast<int>(i));
                continue;
            }
        } else if (v.is_number_float()) {
            s.values.emplace(key, floatFromJsonDouble(v.get<double>()));
            continue;
        } else if (v.is_string()) {
            s.values.emplace(key, v.get<std::string>());
            continue;
        }
        // Integers outside the int range, such as 3000000000, end up here along with booleans,
        // nulls, arrays and objects. They are not in the map, so the next write leaves them out of
        // the file.
        log::warning("Preferences file {}: value of \"{}\" is not an int, float or string; ignored",
                     Preferences::kFileName, key);
    }
}

Store& loaded() {
    Store& s = store();
    if (s.loadedGeneration != dataDirGeneration()) load(s);
    return s;
}

std::string serialise(const Store& s) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, v] : s.values) {
        if (auto* i = std::get_if<int>(&v)) doc[key] = *i;
        else if (auto* f = std::get_if<float>(&v))
            // The double nearest the float's shortest text prints as that text (0.4, not
            // 0.4000000059604645), and always with a fraction, so it reads back as a float.
            doc[key] = std::stod(floatToText(*f));
        else doc[key] = std::get<std::string>(v);
    }
    // The replace handler puts a substitution character in place of invalid UTF-8, where the
    // default one would throw.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool write(const Store& s) {
    std::string error;
    if (writeUserFile(UserFolder::Config, Preferences::kFileName, serialise(s), &error)) return true;
    log::error("Preferences could not be saved to {}: {}", Preferences::kFileName, error);
    return false;
}

template <class T> T get(std::string_view key, T defaultValue) {
    Store& s = loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

void set(std::string_view key, Value value) {
    Store& s = loaded();
    auto it = s.values.find(key);
    // Variants compare type as well as value: int 1 over float 1.0 is a change and gets written,
    // while int 1 over int 1 is not.
    if (it != s.values.end() && it->second == value) return;
    if (it == s.values.end()) s.values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    // The result is dropped here, so a setter's caller learns of a failed write only from the log;
    // save() returns it.
    write(s);
}

}  // namespace

int Preferences::getInt(std::string_view key, int defaultValue) { return get<int>(key, defaultValue); }
float Preferences::getFloat(std::string_view key, float defaultValue) { return get<float>(key, defaultValue); }
std::string Preferences::getString(std::string_view key, std::string_view defaultValue) {
    return get<std::string>(key, std::string(defaultValue));
}
void Preferences::setInt(std::string_view key, int value) { set(key, value); }
void Preferences::setFloat(std::string_view key, float value) { set(key, value); }
// The std::string is built explicitly because a string_view does not convert to the variant by
// itself.
void Preferences::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool Preferences::hasKey(std::string_view key) {
    Store& s = loaded();
    return s.values.find(key) != s.values.end();
}

void Preferences::deleteKey(std::string_view key) {
    Store& s = loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    write(s);
}

void Preferences::deleteAll() {
    Store& s = loaded();
    if (s.values.empty()) return;
    s.values.clear();
    write(s);
}

bool Preferences::save() { return write(loaded()); }

// Goes straight to load(), so the file is read again even when the generation has not changed.
void Preferences::reload() { load(store()); }

}  // namespace engine
