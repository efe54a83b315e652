/*
 * Turns a ride into JSON text and back, with the binary path carried as base64. readReplayFile()
 * bounds the size and loads the text, then readReplay() does the parsing and checking. Each
 * refusal returns nullopt with its reason in `why`. The order of checks matters: format and
 * version come before the other members, and the time is accepted before the splits and the path,
 * which are both measured against it.
 */
#include "game/records/ReplayFile.h"

#include <openssl/evp.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonParse.h"

namespace game {
namespace {

std::string base64(const std::vector<uint8_t>& bytes) {
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 = 2
    // groups, so 8 characters. EVP_EncodeBlock also writes a closing NUL, which lands on the
    // string's own terminator and is not in its returned count.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

std::optional<std::vector<uint8_t>> unbase64(const std::string& text) {
    // Padded base64 comes in groups of four characters, each decoding to three bytes, which also
    // sizes the buffer below.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    size_t size = size_t(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
    out.resize(size);
    return out;
}

}  // namespace

std::string writeReplay(const Replay& r) {
    nlohmann::json j = {{"format", kReplayFormat},  {"version", kReplayVersion},  {"level", r.run.level},
                        {"bike", r.run.bike},       {"time", r.run.totalSeconds}, {"splits", r.run.splits},
                        {"date", r.run.finishedAt}, {"path", base64(r.path)}};
    return engine::dumpJson(j, 2) + "\n";
}

std::optional<Replay> readReplay(const std::string& text, int levels, int bikes, std::string& why) {
    if (text.size() > kMaxReplayBytes) {
        why = "larger than a replay can be";
        return std::nullopt;
    }
    engine::JsonLimits limits;
    limits.maxBytes = kMaxReplayBytes;
    // The path is one long string, so a single string may be as large as the whole text.
    limits.maxStringBytes = kMaxReplayBytes;
    limits.maxDepth = 4;
    nlohmann::json j;
    if (!engine::parseJson(text, j, why, limits)) {
        why = "not a replay: " + why;
        return std::nullopt;
    }
    // The object test must come first, because value() throws on any other JSON type. The null
    // default lets a missing format simply compare unequal.
    if (!j.is_object() || j.value("format", nlohmann::json()) != kReplayFormat) {
        why = "not a replay file";
        return std::nullopt;
    }
    const auto& version = j["version"];
    if (!version.is_number_integer() || version.get<int64_t>() != kReplayVersion) {
        why = "replay version " + engine::dumpJson(version) + " (this build reads " + std::to_string(kReplayVersion) +
              ")";
        return std::nullopt;
    }
    Replay r;
    // On a mutable object, operator[] adds a null for a missing member, so absence fails the type
    // checks below instead of throwing. The earlier references survive these insertions because
    // the default object type is a std::map.
    const auto& level = j["level"];
    const auto& bike = j["bike"];
    const auto& time = j["time"];
    // Compared as 64-bit before the cast to int: 4294967297 would otherwise narrow to 1 and pass
    // as a real level.
    if (!level.is_number_integer() || level.get<int64_t>() < 1 || level.get<int64_t>() > levels) {
        why = "a level this game does not have";
        return std::nullopt;
    }
    if (!bike.is_number_integer() || bike.get<int64_t>() < 0 || bike.get<int64_t>() >= bikes) {
        why = "a bike this game does not have";
        return std::nullopt;
    }
    if (!time.is_number() || !std::isfinite(time.get<double>()) || time.get<double>() <= 0 ||
        time.get<double>() > 24 * 3600) {
        why = "an impossible time";
        return std::nullopt;
    }
    r.run.level = int(level.get<int64_t>());
    r.run.bike = int(bike.get<int64_t>());
    r.run.totalSeconds = time.get<double>();
    // Splits are optional: a missing or non-array member leaves the list empty. Those present may
    // repeat but not decrease, and may pass the total by up to one second, so a time of 41.23
    // allows 42.23.
    if (const auto& splits = j["splits"]; splits.is_array()) {
        double previous = 0;
        for (const auto& s : splits) {
            if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() < previous ||
                s.get<double>() > r.run.totalSeconds + 1) {
                why = "impossible split times";
                return std::nullopt;
            }
            previous = s.get<double>();
            r.run.splits.push_back(previous);
        }
    }
    // A missing, overlong or non-string date is dropped without refusing the replay.
    if (const auto& date = j["date"]; date.is_string() && date.get<std::string>().size() <= 64)
        r.run.finishedAt = engine::printable(date.get<std::string>(), 64);
    const auto& path = j["path"];
    std::optional<std::vector<uint8_t>> blob = path.is_string() ? unbase64(path.get<std::string>()) : std::nullopt;
    if (!blob) {
        why = "the path is not base64";
        return std::nullopt;
    }
    std::string pathWhy;
    const auto trajectory = RideTrajectory::decode(*blob, pathWhy);
    if (!trajectory) {
        why = pathWhy;
        return std::nullopt;
    }
    // The path's length may differ from the stated time by at most five seconds: 41.23 accepts
    // 36.23 to 46.23.
    if (trajectory->steps() < 2 || std::abs(trajectory->duration() - r.run.totalSeconds) > 5.0) {
        why = "the path does not match the time";
        return std::nullopt;
    }
    // The encoded bytes are kept, as Replay stores them; the decoded trajectory served only for
    // checking.
    r.path = std::move(*blob);
    return r;
}

std::optional<Replay> readReplayFile(const std::filesystem::path& file, int levels, int bikes, std::string& why) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        why = "cannot read the file";
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so an oversized file is never loaded.
    if (size > kMaxReplayBytes) {
        why = "larger than a replay can be";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    // Also fails when the file did not open or yields fewer bytes than the size measured above.
    if (!in.read(text.data(), std::streamsize(size))) {
        why = "cannot read the file";
        return std::nullopt;
    }
    return readReplay(text, levels, bikes, why);
}

}  // namespace game
