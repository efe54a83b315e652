// parseJson reads documents with a fast reader and falls back to nlohmann's parser for whatever
// that reader refuses; either way a document must come out exactly as nlohmann reads it (number
// kinds included: the content formatter writes them back), and a text nlohmann refuses must stay
// refused with its own message.
#include "engine/core/JsonParse.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace engine {
namespace {

using nlohmann::json;

// Same value and the same kind at every place (nlohmann's == takes 1u and 1 as equal).
void expectSameDocument(const json& got, const json& want, const std::string& where) {
    ASSERT_EQ(got.type(), want.type()) << where;
    if (got.is_object()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (auto it = want.begin(); it != want.end(); ++it) {
            ASSERT_TRUE(got.contains(it.key())) << where << "/" << it.key();
            expectSameDocument(got[it.key()], it.value(), where + "/" + it.key());
        }
    } else if (got.is_array()) {
        ASSERT_EQ(got.size(), want.size()) << where;
        for (size_t i = 0; i < got.size(); ++i) expectSameDocument(got[i], want[i], where + "/" + std::to_string(i));
    } else {
        EXPECT_EQ(got.dump(), want.dump()) << where;
    }
}

TEST(JsonParseTest, DocumentsComeOutAsNlohmannReadsThem) {
    const char* const cases[] = {
        R"({"a": 1, "b": -1, "c": 0, "d": 1.5, "e": -0.0, "f": 1e5, "g": 2.5E-3})",
        R"([18446744073709551615, 9223372036854775807, -9223372036854775808, 9223372036854775808])",
        R"([18446744073709551616, -9223372036854775809, 1e308, 5e-324, 0.1])",  // past 64 bits: doubles
        R"({"k": "x", "k": "last wins"})",
        R"({"s": "tab\t quote\" slash\/ \u00e9 \ud83d\ude00 é", "": {}, "e": [], "n": null, "t": true, "f": false})",
        "\xEF\xBB\xBF{\"after a byte order mark\": 1}",
        " \n\t[ [ [ [ ] ] ] , { \"deep\" : [ [ { } ] ] } ] \r\n",
        "\"just a string\"",
        "-12",
    };
    for (const char* text : cases) {
        json got;
        std::string error;
        ASSERT_TRUE(parseJson(text, got, error)) << text << ": " << error;
        expectSameDocument(got, json::parse(text), text);
    }
}

TEST(JsonParseTest, TextsNlohmannRefusesStayRefusedWithItsMessage) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {R"(["\udc00"])", "invalid JSON at line 1, column 8"},    // a lone low surrogate
        {R"(["\ud800"])", "invalid JSON at line 1, column 9"},    // a high one with nothing after it
        {"[\"a\x01\"]", "invalid JSON at line 1, column 4"},      // a raw control character
        {"[\"\xff\"]", "invalid JSON at line 1, column 3"},       // not UTF-8
        {"[1,]", "invalid JSON at line 1, column 4"},
        {"[01]", "invalid JSON at line 1, column 3"},
        {"{} {}", "invalid JSON at line 1, column 4"},
        {"", "invalid JSON at line 1, column 1"},
        {R"([1e99999])", "invalid JSON at line 1, column 8: number overflow parsing '1e99999'"},
        {std::string(100, '[') + std::string(100, ']'), "nesting deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        json got = 7;
        std::string error;
        EXPECT_FALSE(parseJson(c.text, got, error)) << c.text;
        EXPECT_TRUE(got.is_null()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// Each case is read by both readers: as it stands (the fast one) and after a byte order mark,
// which only nlohmann's parser takes. Both stop at the same place with the same words.
TEST(JsonParseTest, LimitsHoldOnValidDocumentsWithTheSameMessageFromEitherReader) {
    JsonLimits limits;
    limits.maxItems = 3;
    limits.maxStringBytes = 4;
    limits.maxDepth = 3;
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"a": [1, 2, 3, 4]})", "/a/3: more than 3 members"},
        {R"({"a": {"k": "12345"}})", "/a/k: a string of 5 bytes is over the limit of 4"},
        {R"({"long key": 1})", "/: a key of 8 bytes is over the limit of 4"},
        {R"({"a": 1, "long key": 1})", "/a: a key of 8 bytes is over the limit of 4"},
        {R"([[1], [1, 2, [5, 6, 7, 8]]])", "/1/2/3: more than 3 members"},
        {R"([[1], {"b": [5, 6, 7, 8]}])", "/1/b/3: more than 3 members"},
        {R"({"a": 1, "b": 2, "c": 3, "a": 4})", "/a: more than 3 members"},
        {R"([[[[1]]]])", "/0/0/0: nesting deeper than 3 levels"},
        {R"("12345")", "/: a string of 5 bytes is over the limit of 4"},
    };
    for (const auto& c : cases) {
        for (const std::string& text : {std::string(c.text), "\xEF\xBB\xBF" + std::string(c.text)}) {
            json got = 7;
            std::string error;
            EXPECT_FALSE(parseJson(text, got, error, limits)) << text;
            EXPECT_TRUE(got.is_null()) << text;
            EXPECT_EQ(error, c.error) << text;
        }
    }
}

}  // namespace
}  // namespace engine
