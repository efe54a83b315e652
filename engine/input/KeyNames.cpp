/*
 * Maps key names to small dense indices and back, ignoring ASCII case. The list of names is built
 * once, on first use, and a key's index is its position in that list. A fixed hash table of the
 * lower-cased names, filled at the same time, points back into the list. Lookups by name hash the
 * text as given, without building a string; lookups by index read the list directly.
 */
#include "engine/input/KeyNames.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::keys {

namespace {

constexpr size_t kLongestName = 15;  // "KeypadMultiply" and room to spare
constexpr size_t kSlots = 256;       // open addressing, under half full

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// FNV-1a over the lower-case name: game code asks for keys by name several times a frame, and a
// std::string and a general hash per question was most of what reading the keyboard cost.
uint32_t hashLower(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(lowerAscii(c))) * 16777619u;
    return h;
}

struct Table {
    std::vector<std::string> names;
    std::vector<std::string> lowerNames;
    int slots[kSlots];  // index into names, or -1

    Table() {
        // The order of these blocks fixes the indices: A to Z are 0 to 25, the digits 26 to 35, F1
        // to F12 36 to 47, the keypad digits 48 to 57, and Space is 58. Inserting a name shifts
        // all that follow it.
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
        std::fill(std::begin(slots), std::end(slots), -1);
        for (size_t i = 0; i < names.size(); ++i) {
            std::string lower = names[i];
            for (char& c : lower) c = lowerAscii(c);
            lowerNames.push_back(lower);
            size_t slot = hashLower(lower) % kSlots;
            while (slots[slot] >= 0) slot = (slot + 1) % kSlots;
            slots[slot] = static_cast<int>(i);
        }
    }

    int find(std::string_view name) const {
        if (name.empty() || name.size() > kLongestName) return -1;
        // Linear probing stops at the first empty slot, so the table must never fill up: 102 names
        // in 256 slots leave plenty.
        for (size_t slot = hashLower(name) % kSlots;; slot = (slot + 1) % kSlots) {
            const int i = slots[slot];
            if (i < 0) return -1;
            const std::string& candidate = lowerNames[static_cast<size_t>(i)];
            // The stored side is already lower case, so just the query is folded. Comparing sizes
            // first keeps std::equal inside the candidate.
            if (candidate.size() == name.size() && std::equal(name.begin(), name.end(), candidate.begin(),
                                                              [](char a, char b) { return lowerAscii(a) == b; }))
                return i;
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

int index(std::string_view name) { return table().find(name); }

// at() throws for a bad index, including the -1 that index() gives for an unknown name.
const std::string& name(int index) { return table().names.at(static_cast<size_t>(index)); }

int count() { return static_cast<int>(table().names.size()); }

}  // namespace engine::keys
