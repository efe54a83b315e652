#include "engine/core/JsonParse.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/ReflectJson.h"

namespace engine {

using nlohmann::json;

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// The JSON pointer of the value being read, from the builders' stacks of open containers (each
// frame a `value` and, in an object, the `key` being read). Outer containers already hold the open
// child; the innermost is about to receive one.
template <class Frames> std::string pointerOf(const Frames& frames) {
    std::string p;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        if (f.value->is_array()) p += "/" + std::to_string(f.value->size() - (i + 1 < frames.size() ? 1 : 0));
        else p += "/" + jsonPointerPart(f.key);
    }
    return p;
}

// Builds the document itself so that depth, sizes and the JSON pointer of the current value are
// known at every event; returning false from an event stops the parser at once.
class BoundedBuilder : public nlohmann::json_sax<json> {
public:
    BoundedBuilder(json& root, const JsonLimits& limits) : root_(root), limits_(limits) {}

    std::string error;  // set by a limit; parse errors are reported by parseJson

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override {
        if (v.size() > limits_.maxStringBytes)
            return limit(fmt::format("a string of {} bytes is over the limit of {}", v.size(), limits_.maxStringBytes));
        return put(std::move(v));
    }
    bool binary(binary_t&) override { return limit("binary values are not JSON text"); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& k) override {
        if (k.size() > limits_.maxStringBytes)
            return limit(fmt::format("a key of {} bytes is over the limit of {}", k.size(), limits_.maxStringBytes));
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        errorByte = position;
        parserMessage = ex.what();
        return false;
    }

    size_t errorByte = 0;
    std::string parserMessage;

private:
    struct Frame {
        json* value;
        std::string key;  // the member being read, in an object
    };

    std::string pointer() const { return pointerOf(frames_); }

    bool limit(std::string why) {
        error = (frames_.empty() ? std::string("/") : pointer()) + ": " + std::move(why);
        return false;
    }

    template <class V> json* place(V&& v) {
        if (frames_.empty()) {
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        json& top = *frames_.back().value;
        if (top.size() >= limits_.maxItems) return nullptr;
        if (top.is_array()) {
            top.push_back(json(std::forward<V>(v)));
            return &top.back();
        }
        json& slot = top[frames_.back().key];
        slot = json(std::forward<V>(v));
        return &slot;
    }

    template <class V> bool put(V&& v) {
        if (!place(std::forward<V>(v))) return tooMany();
        return true;
    }

    bool open(json empty) {
        if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
            return limit(fmt::format("nesting deeper than {} levels", limits_.maxDepth));
        json* v = place(std::move(empty));
        if (!v) return tooMany();
        frames_.push_back({v, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    bool tooMany() { return limit(fmt::format("more than {} members", limits_.maxItems)); }

    json& root_;
    const JsonLimits& limits_;
    std::vector<Frame> frames_;
};

std::string lineColumn(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {}, column {}", line, column);
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> "syntax error ...".
std::string parserReason(std::string what) {
    if (auto p = what.find("] "); p != std::string::npos && what.rfind("[json.exception.", 0) == 0)
        what.erase(0, p + 2);
    if (what.rfind("parse error", 0) == 0)
        if (auto p = what.find(": "); p != std::string::npos) what.erase(0, p + 2);
    return printable(what, 300);
}

// simdjson reads a document several times faster than nlohmann's lexer, which was half of a
// scene's parse. Its tree is then built into the document directly, in the order and with the
// checks of BoundedBuilder (non-negative integers as unsigned, as nlohmann reads them), so the
// document, and any limit crossed with its message, come out as they did through the builder's
// events; only the virtual calls and a copy of every key are left out. Text simdjson refuses (bad
// syntax, an integer too big for 64 bits, a UTF-8 byte order mark) goes to nlohmann's parser
// instead, which keeps its own verdict and its line-and-column message.
class FastReader {
public:
    enum class Result { Built, Stopped, Refused };  // Stopped: a limit was crossed (`error`)

    Result read(std::string_view text, const JsonLimits& limits, json& out, std::string& error) {
        simdjson::dom::element root;
        // Copies the text into a padded buffer of the parser's own: content reads are not padded.
        if (parser_.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return Result::Refused;
        Tree tree(limits);
        if (tree.build(root, out)) return Result::Built;
        error = std::move(tree.error);
        return Result::Stopped;
    }

private:
    class Tree {
    public:
        explicit Tree(const JsonLimits& limits) : limits_(limits) {}
        std::string error;

        bool build(simdjson::dom::element root, json& out) { return admits(root) && fill(root, out); }

    private:
        struct Frame {
            json* value;
            std::string_view key;  // the member being read, in an object (a view into the parser's tree)
        };

        // Every value is placed in its container before it is filled, as the builder places it at
        // its first event: the checks, and a crossed limit's pointer, are the builder's.
        bool fill(simdjson::dom::element e, json& slot) {
            using simdjson::dom::element_type;
            switch (e.type()) {
                case element_type::ARRAY: {
                    const simdjson::dom::array items = e.get_array().value_unsafe();
                    slot = json::array();
                    // simdjson's count saturates at 2^24 - 1; that only makes the reservation short.
                    slot.get_ref<json::array_t&>().reserve(std::min(items.size(), limits_.maxItems));
                    frames_.push_back({&slot, {}});
                    for (simdjson::dom::element item : items) {
                        json* child = placeFor(item);
                        if (!child || !fill(item, *child)) return false;
                    }
                    frames_.pop_back();
                    return true;
                }
                case element_type::OBJECT: {
                    const simdjson::dom::object members = e.get_object().value_unsafe();
                    slot = json::object();
                    frames_.push_back({&slot, {}});
                    for (simdjson::dom::key_value_pair member : members) {
                        if (member.key.size() > limits_.maxStringBytes)
                            return limit(fmt::format("a key of {} bytes is over the limit of {}", member.key.size(),
                                                     limits_.maxStringBytes));
                        frames_.back().key = member.key;
                        json* child = placeFor(member.value);
                        if (!child || !fill(member.value, *child)) return false;
                    }
                    frames_.pop_back();
                    return true;
                }
                case element_type::INT64: {
                    const int64_t v = e.get_int64().value_unsafe();
                    if (v >= 0) slot = uint64_t(v);
                    else slot = v;
                    return true;
                }
                case element_type::UINT64: slot = e.get_uint64().value_unsafe(); return true;
                case element_type::DOUBLE: slot = e.get_double().value_unsafe(); return true;
                case element_type::STRING: slot = std::string(e.get_string().value_unsafe()); return true;
                case element_type::BOOL: slot = e.get_bool().value_unsafe(); return true;
                case element_type::NULL_VALUE: slot = nullptr; return true;
            }
            return false;
        }

        // The checks the builder makes of a value before placing it: a container's depth, a
        // string's length.
        bool admits(simdjson::dom::element e) {
            using simdjson::dom::element_type;
            const element_type type = e.type();
            if ((type == element_type::ARRAY || type == element_type::OBJECT) &&
                static_cast<int>(frames_.size()) >= limits_.maxDepth)
                return limit(fmt::format("nesting deeper than {} levels", limits_.maxDepth));
            if (type == element_type::STRING) {
                const size_t n = e.get_string().value_unsafe().size();
                if (n > limits_.maxStringBytes)
                    return limit(fmt::format("a string of {} bytes is over the limit of {}", n, limits_.maxStringBytes));
            }
            return true;
        }

        // The slot for `e` in the innermost container, once it passed those checks and the
        // container's member count.
        json* placeFor(simdjson::dom::element e) {
            if (!admits(e)) return nullptr;
            json& top = *frames_.back().value;
            if (top.size() >= limits_.maxItems) {
                limit(fmt::format("more than {} members", limits_.maxItems));
                return nullptr;
            }
            if (top.is_array()) return &top.get_ref<json::array_t&>().emplace_back();
            // A repeated key takes the later value, in the earlier one's place, as nlohmann has it.
            return &top.get_ref<json::object_t&>()[std::string(frames_.back().key)];
        }

        std::string pointer() const { return pointerOf(frames_); }

        bool limit(std::string why) {
            error = (frames_.empty() ? std::string("/") : pointer()) + ": " + std::move(why);
            return false;
        }

        const JsonLimits& limits_;
        std::vector<Frame> frames_;
    };

    simdjson::dom::parser parser_;
};

}  // namespace

bool parseJson(std::string_view text, json& out, std::string& error, const JsonLimits& limits) {
    out = nullptr;
    if (text.size() > limits.maxBytes) {
        error = fmt::format("a file of {} bytes is over the limit of {}", text.size(), limits.maxBytes);
        return false;
    }
    json doc;
    // One parser per thread keeps its buffers from one document to the next.
    thread_local FastReader fast;
    std::string fastError;
    const FastReader::Result fastResult = fast.read(text, limits, doc, fastError);
    if (fastResult == FastReader::Result::Built) {
        out = std::move(doc);
        return true;
    }
    if (fastResult == FastReader::Result::Stopped) {
        error = std::move(fastError);
        return false;
    }
    // A refused text: nlohmann's parser starts it afresh.
    doc = nullptr;
    BoundedBuilder builder(doc, limits);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception& e) {
        builder.parserMessage = e.what();
    }
    if (ok) {
        out = std::move(doc);
        return true;
    }
    if (!builder.error.empty()) error = builder.error;
    else
        error = fmt::format("invalid JSON at {}: {}", lineColumn(text, builder.errorByte),
                            parserReason(builder.parserMessage.empty() ? "unreadable" : builder.parserMessage));
    return false;
}

std::string dumpJson(const json& j, int indent) { return j.dump(indent, ' ', false, json::error_handler_t::replace); }

std::string printable(std::string_view text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8Length(text, i);
        std::string piece;
        if (n == 0 || c < 0x20 || c == 0x7F) piece = fmt::format("\\x{:02X}", c);
        else piece.assign(text.substr(i, n));
        if (out.size() + piece.size() > maxBytes) {
            out += "...";
            break;
        }
        out += piece;
        i += n == 0 ? 1 : n;
    }
    return out;
}

}  // namespace engine
