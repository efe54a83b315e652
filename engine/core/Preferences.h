#pragma once
// The preference store: int, float and string values by key, kept in "Preferences.json" in the
// config folder (configDir(); the data folder under --data-dir). Every change is written at once
// (atomically), so a crash never loses a set value.
// A corrupt or unreadable file is logged as a warning and read as empty; the game goes on.
// Reading a key as another type than it was stored with gives the default, as does a missing key.
#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    static constexpr std::string_view kFileName = "Preferences.json";

    static int getInt(std::string_view key, int defaultValue = 0);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string getString(std::string_view key, std::string_view defaultValue = {});
    static void setInt(std::string_view key, int value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    // Writes the store now; false (and an error on the log) when the file could not be written.
    static bool save();
    // Drops the values in memory and reads the file again (also happens after setDataDir).
    static void reload();
};

}  // namespace engine
