// The content layout: what goes on one line, what opens, and that shipped files keep to it.
#include "engine/core/ContentFormat.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using engine::formatContentJson;

// A refusal fails the calling test with the parser's message but does not stop it: ASSERT cannot
// be used in a function that returns a value, so the caller compares whatever out holds.
std::string format(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(formatContentJson(text, out, error)) << error;
    return out;
}

TEST(ContentFormat, ShortValuesStayOnOneLineLongOnesOpen) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"scalars and short containers", R"({"b":1,"a":[0.5,0.5],"e":{},"s":"x"})",
         "{\"b\": 1, \"a\": [0.5, 0.5], \"e\": {}, \"s\": \"x\"}\n"},
        {"key order and number values kept", R"({"z": 2.0, "y": -0, "x": 1e2, "w": 0.1})",
         "{\"z\": 2.0, \"y\": 0, \"x\": 100.0, \"w\": 0.1}\n"},
        {"text kept as written", R"(["é \"q\" \n"])", "[\"é \\\"q\\\" \\n\"]\n"},
        {"a long object opens; its short members stay whole",
         "{\"components\": [{\"type\": \"RectTransform\", \"fields\": {\"anchorMin\": [0.5, 0.5], \"anchorMax\": [0.5, "
         "0.5], \"pivot\": [0.5, 0.5]}}]}",
         "{\n  \"components\": [\n    {\n      \"type\": \"RectTransform\",\n      \"fields\": {\"anchorMin\": [0.5, "
         "0.5], \"anchorMax\": [0.5, 0.5], \"pivot\": [0.5, 0.5]}\n    }\n  ]\n}\n"},
    };
    // The texts are compared byte for byte, closing newline included. Numbers may be respelt as
    // long as they keep their value: 1e2 comes out as 100.0 and -0 as 0, while 2.0 keeps its
    // fraction.
    for (const Case& c : cases) EXPECT_EQ(format(c.in), c.out) << c.what;
}

TEST(ContentFormat, KeepsTheMeaningFitsTheWidthAndIsStable) {
    std::string doc = R"({"objects": [)";
    for (int i = 0; i < 30; ++i)
        doc +=
            (i ? "," : "") + std::string(R"({"name": "Crate)") + std::to_string(i) +
            R"(", "position": [1.25, 0, -3], "children": [{"name": "Lid", "components": [{"type": "Probe", "fields": {"label": "a lid with a long label to push the line over"}}]}]})";
    doc += "]}";
    const std::string once = format(doc);
    // ordered_json keeps members in file order and compares them in that order, so a formatter
    // that sorted the keys would fail here too.
    EXPECT_EQ(nlohmann::ordered_json::parse(once), nlohmann::ordered_json::parse(doc));
    EXPECT_EQ(format(once), once);
    size_t start = 0;
    // Walks the text line by line and counts on the newline that ends the last one. Widths are in
    // bytes, without the newline.
    while (start < once.size()) {
        const size_t end = once.find('\n', start);
        EXPECT_LE(end - start, static_cast<size_t>(engine::kContentLineWidth)) << once.substr(start, end - start);
        start = end + 1;
    }
}

TEST(ContentFormat, RefusesWhatIsNotJson) {
    std::string out, error;
    // The text stops where the value of "a" should begin.
    EXPECT_FALSE(formatContentJson("{\"a\": ", out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(formatContentJson("[\"\xff\"]", out, error));  // not UTF-8
}

// A hand edit that leaves the layout fails here: run `motostunt format` (FILES for the test
// content) and commit the result.
TEST(ShippedContent, EveryFileIsInTheOneLayout) {
    for (const char* folder : {"content", "tests/content"}) {
        const auto report = engine::formatContentFolder(std::filesystem::path(MOTOSTUNT_SOURCE_DIR) / folder, false);
        for (const std::string& p : report.problems) ADD_FAILURE() << folder << "/" << p;
        // Paths in the report are relative to the folder, and rfind at position 0 is a prefix
        // test: scenarios/a.json is let through, ui/scenarios/a.json is not. ADD_FAILURE does not
        // stop the loop, so one run names the offending files of both folders.
        for (const std::string& f : report.changed)
            if (f.rfind("scenarios/", 0) != 0)  // scenario files keep one step per line, as all of them do
                ADD_FAILURE() << folder << "/" << f << " is not in the content layout: run `motostunt format`";
    }
}

}  // namespace
