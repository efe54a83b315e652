#pragma once
// Parsing JSON that comes from outside the program (content, scenarios, the save, preferences,
// bindings, answers from the network) with limits, and writing JSON that cannot throw.
//
// nlohmann's own parse throws types that readers forget to catch (a number like 1e99999 is an
// out_of_range, not a parse_error), and its recursive helpers (copy, dump, our readers) take
// their depth from the input. Here every problem becomes an error text instead, with the line
// and column of a syntax error or the JSON pointer of a limit that was crossed, and nesting is
// capped before any recursive code sees the document.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
    size_t maxBytes = 2u << 20;         // the whole text (B)
    int maxDepth = 64;                  // nested arrays and objects
    size_t maxStringBytes = 64u << 10;  // one string or key (B)
    size_t maxItems = 100000;           // members of one array or object
};

// False and `error` ("line 3, column 7: syntax error ..." or "/a/0/b: nesting deeper than 64
// levels") when the text is not JSON or crosses a limit; `out` is then null. Never throws.
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error, const JsonLimits& limits = {});

// dump() that never throws: bytes that are not UTF-8 become U+FFFD. indent < 0 is one line.
std::string dumpJson(const nlohmann::json& j, int indent = -1);

// Text from outside made safe to put in a message or a JSON string: invalid UTF-8 and control
// bytes become \xNN, and the result is cut (on a character boundary) at maxBytes.
std::string printable(std::string_view text, size_t maxBytes = 200);

}  // namespace engine
