#include "engine/input/KeyNames.h"

#include <cctype>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::keys {

namespace {

// Looked up by a string_view without building a std::string: game code asks for keys by name
// several times a frame.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

constexpr size_t kLongestName = 15;  // "KeypadMultiply" and room to spare

struct Table {
    std::vector<std::string> names;
    std::unordered_map<std::string, int, ViewHash, std::equal_to<>> byLowerName;

    Table() {
        for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
        for (int i = 1; i <= 12; ++i) names.push_back("F" + std::to_string(i));
        for (int i = 0; i <= 9; ++i) names.push_back("Keypad" + std::to_string(i));
        for (const char* n : {"Space",        "Return",      "Escape",         "Tab",
                              "Backspace",    "Delete",      "Insert",         "Home",
                              "End",          "PageUp",      "PageDown",       "Up",
                              "Down",         "Left",        "Right",          "LeftShift",
                              "RightShift",   "LeftControl", "RightControl",   "LeftAlt",
                              "RightAlt",     "LeftCommand", "RightCommand",   "CapsLock",
                              "Minus",        "Equals",      "LeftBracket",    "RightBracket",
                              "Backslash",    "Semicolon",   "Quote",          "BackQuote",
                              "Comma",        "Period",      "Slash",          "KeypadEnter",
                              "KeypadPlus",   "KeypadMinus", "KeypadMultiply", "KeypadDivide",
                              "KeypadPeriod", "Pause",       "Print",          "Menu"})
            names.emplace_back(n);
        for (size_t i = 0; i < names.size(); ++i) byLowerName.emplace(lower(names[i]), static_cast<int>(i));
    }

    static std::string lower(std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

int index(std::string_view name) {
    if (name.size() > kLongestName) return -1;
    char buffer[kLongestName];
    for (size_t i = 0; i < name.size(); ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const Table& t = table();
    auto it = t.byLowerName.find(std::string_view(buffer, name.size()));
    return it == t.byLowerName.end() ? -1 : it->second;
}

const std::string& name(int index) { return table().names.at(static_cast<size_t>(index)); }

int count() { return static_cast<int>(table().names.size()); }

}  // namespace engine::keys
