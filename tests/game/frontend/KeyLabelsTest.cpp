#include "game/frontend/KeyLabels.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/input/Bindings.h"

namespace game {
namespace {

TEST(KeyLabels, HintsNameTheKeysAsBound) {
    engine::Bindings b = engine::Bindings::shippedDefaults();
    std::string error;
    ASSERT_TRUE(b.apply(nlohmann::json::parse(R"({"keys": {"X": ["B"], "R": []},
                                                  "axes": {"Vertical": {"positive": ["RightShift", "W"]}}})"),
                        error))
        << error;
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"{X} brake - {R} reset", "B brake - - reset"},  // a key with no keyboard key left shows "-"
        {"{Vertical+} / {Vertical-}", "R-Shift / Down"},
        {"{F} and {Space}", "F and Space"},                    // no entry: the key itself
        {"{Sideways+} {nokey} {}", "{Sideways+} {nokey} {}"},  // neither an axis nor a key: as written
        {"open {X", "open {X"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) EXPECT_EQ(FillKeyNames(c.format, b), c.shown) << c.format;
}

}  // namespace
}  // namespace game
