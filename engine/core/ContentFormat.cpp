/*
 * Rewrites JSON text into the content layout and reports which files differ from it. The text is
 * parsed into an order-keeping document, then write() goes down through it, putting each value on
 * one line where it fits and opening it one member per line where it does not. The folder pass
 * gathers the files first and hands them one by one to the file pass, which compares bytes and
 * touches the disk only when asked to rewrite.
 */
#include "engine/core/ContentFormat.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace {

using Json = nlohmann::ordered_json;  // keeps the authored key order

// Also used for keys, so they get the same quoting and escapes. Non-ASCII text is written as it
// is, and the strict handler throws on invalid UTF-8, which formatContentJson turns into an error.
std::string scalar(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::strict); }

// The whole value on one line, with a space after every comma and colon.
std::string oneLine(const Json& j) {
    if (j.is_object()) {
        if (j.empty()) return "{}";
        std::string s = "{";
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it != j.begin()) s += ", ";
            s += scalar(Json(it.key())) + ": " + oneLine(it.value());
        }
        return s + "}";
    }
    if (j.is_array()) {
        if (j.empty()) return "[]";
        std::string s = "[";
        for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + oneLine(j[i]);
        return s + "]";
    }
    return scalar(j);
}

// Appends `j`, whose first line already holds `used` columns; `indent` is the current depth's.
// `tail` is what follows on the same line (a comma), counted so a line never runs past the width.
void write(const Json& j, int indent, int used, int tail, std::string& out) {
    // Built anew at every level that has to open, so deep nesting of long values repeats this
    // work.
    std::string flat = oneLine(j);
    // Width is counted in bytes, so non-ASCII text fills a line sooner than its visible columns. A
    // scalar or an empty container has nothing to open and is written even when it is too long.
    if (!j.is_structured() || j.empty() || used + static_cast<int>(flat.size()) + tail <= kContentLineWidth) {
        out += flat;
        return;
    }
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    const bool object = j.is_object();
    out += object ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        const bool last = i + 1 == j.size();
        out += pad;
        int at = indent + 2;
        if (object) {
            const std::string key = scalar(Json(it.key())) + ": ";
            out += key;
            // The key takes up room on the value's first line: at depth 2, "name": adds 8 with its
            // quotes and space, so the value starts with 10 used. Followed by a comma, a 99-byte
            // array there makes exactly 110 and stays on one line; at 100 bytes it opens.
            at += static_cast<int>(key.size());
        }
        write(it.value(), indent + 2, at, last ? 0 : 1, out);
        out += last ? "\n" : ",\n";
    }
    out += std::string(static_cast<size_t>(indent), ' ') + (object ? "}" : "]");
}

}  // namespace

bool formatContentJson(std::string_view text, std::string& out, std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    // From here on a failure can leave part of the text in `out`, so use it only when the result
    // is true.
    out.clear();
    try {
        write(doc, 0, 0, 0, out);
    } catch (const Json::exception& e) {  // text that is not UTF-8
        error = e.what();
        return false;
    }
    out += "\n";
    return true;
}

ContentFormatReport formatContentFile(const std::filesystem::path& file, const std::string& name, bool rewrite) {
    namespace fs = std::filesystem;
    ContentFormatReport report;
    // Binary mode keeps line endings as stored, so a file with CRLF endings counts as changed.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string formatted, error;
    if (!in || !formatContentJson(text.str(), formatted, error)) {
        // `error` is empty only when the file could not be opened, since the formatter is then
        // skipped. An empty file does reach it and is reported as not valid JSON.
        report.problems.push_back(name + ": " + (error.empty() ? "could not be read" : error));
        return report;
    }
    if (formatted == text.str()) return report;
    // Recorded before any writing, so a file whose rewrite fails appears in both lists.
    report.changed.push_back(name);
    if (!rewrite) return report;
    // Written beside the file and renamed over it, so an interrupted run leaves the old file.
    const fs::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << formatted;
        if (!out.flush()) report.problems.push_back(name + ": could not be written");
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) report.problems.push_back(name + ": " + ec.message());
    return report;
}

ContentFormatReport formatContentFolder(const std::filesystem::path& folder, bool rewrite) {
    namespace fs = std::filesystem;
    ContentFormatReport report;
    // Collected before any file is rewritten, so the temporary files and renames do not disturb
    // the walk.
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // A missing folder or a walk that stops early gives one problem here; the files found until
    // then are still handled.
    if (ec) report.problems.push_back(folder.generic_string() + ": " + ec.message());
    // Directory order is unspecified; sorting makes the reports come out in the same order on each
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        ContentFormatReport one = formatContentFile(file, fs::relative(file, folder).generic_string(), rewrite);
        report.changed.insert(report.changed.end(), one.changed.begin(), one.changed.end());
        report.problems.insert(report.problems.end(), one.problems.begin(), one.problems.end());
    }
    return report;
}

}  // namespace engine
