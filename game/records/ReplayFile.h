#pragma once
// A ride as a file another player can import: self-describing JSON text
//   {"format": "motostunt-replay", "version": 1, "level": 2, "bike": 0, "time": 41.23,
//    "splits": [12.1, 30.4], "date": "2026-12-23T13:45:00Z", "path": "<base64 of the path blob>"}
// Reading it trusts nothing: a size cap, bounded JSON, every member's type and range, the level
// and bike against what this game has, and the path through RideTrajectory's own checks; the
// first problem is the one-line reason the file is refused.
#include <filesystem>
#include <optional>
#include <string>

#include "game/records/RideTrajectory.h"
#include "platform/records/RecordsStore.h"

namespace game {

struct Replay {
    platform::RunRecord run;
    std::vector<uint8_t> path;  // as RideTrajectory::encode wrote it
};

inline constexpr const char* kReplayFormat = "motostunt-replay";
inline constexpr int kReplayVersion = 1;
inline constexpr size_t kMaxReplayBytes = 8u << 20;

std::string writeReplay(const Replay& replay);
// `levels` and `bikes` bound what a replay may name (levels from 1, bikes from 0).
std::optional<Replay> readReplay(const std::string& text, int levels, int bikes, std::string& why);
std::optional<Replay> readReplayFile(const std::filesystem::path& file, int levels, int bikes, std::string& why);

}  // namespace game
