/*
 * Checks the key-name table in both directions: each index must survive the trip to its name and
 * back, in stored, lower and upper case, and strings that name no key must give -1.
 */
#include <gtest/gtest.h>

#include "engine/input/KeyNames.h"

using namespace engine;

// Every name finds itself in any case; near misses find nothing.
TEST(KeyNamesTest, NamesFindTheirKeyInAnyCase) {
    for (int i = 0; i < keys::count(); ++i) {
        std::string name = keys::name(i);
        EXPECT_EQ(keys::index(name), i) << name;
        // std::tolower is undefined for negative char values, hence the cast through unsigned
        // char.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(keys::index(name), i) << name;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(keys::index(name), i) << name;
    }
    for (const char* unknown :
         {"", "G2", "Right Shift", "RightShift ", "Keypad10", "F13", "KeypadMultiplyX", "\xc4\xb0"})
        EXPECT_EQ(keys::index(unknown), -1) << unknown;
}
