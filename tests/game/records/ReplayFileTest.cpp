// Replay files from other players: a good one comes back whole; anything truncated, huge, of
// another version, for a level or bike this game lacks, or with impossible times or poses is
// refused with its one-line reason.
#include "game/records/ReplayFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace game {
namespace {

// Checks that a replay survives being written to text and read back, and that altered text is
// refused with the right reason. sample makes a replay whose path and time agree; writeReplay
// turns it into JSON and readReplay checks it again, filling why when it returns nothing. The
// refusal cases start from that good text or replace it, so each reason can be traced to one
// change.
Replay sample() {
    RideTrajectory t(1, 0.02f);
    PartPose part;
    // The 1001 poses have 1000 steps of 0.02 s between them, which gives the 20.0 s stored as the
    // total time. A different count would be refused for not matching.
    for (int i = 0; i <= 1000; ++i) t.record({engine::Vec3(0, 0, i * 0.3f), engine::Quat(1, 0, 0, 0)}, &part);
    Replay r;
    r.run.level = 2;
    r.run.bike = 1;
    r.run.totalSeconds = 20.0;
    r.run.splits = {7.5, 14.25};
    r.run.finishedAt = "2026-12-23T13:45:00Z";
    r.path = t.encode();
    return r;
}

TEST(ReplayFileTest, AReplayComesBackWhole) {
    const Replay r = sample();
    std::string why;
    const auto back = readReplay(writeReplay(r), 6, 2, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->run.level, 2);
    EXPECT_EQ(back->run.bike, 1);
    EXPECT_EQ(back->run.totalSeconds, 20.0);
    EXPECT_EQ(back->run.splits, r.run.splits);
    EXPECT_EQ(back->run.finishedAt, r.run.finishedAt);
    EXPECT_EQ(back->path, r.path);
}

TEST(ReplayFileTest, RefusesWhatItCannotTrust) {
    const std::string good = writeReplay(sample());
    // Changes one field of a valid replay and leaves the rest, so a refusal can only come from
    // that field.
    auto edit = [&](auto change) {
        nlohmann::json j = nlohmann::json::parse(good);
        change(j);
        return j.dump();
    };
    RideTrajectory wild(1, 0.02f);
    PartPose part;
    // The path has as many steps as the good one, so its length still fits the time and only the
    // distance, 1e9 m, is left to object to.
    for (int i = 0; i <= 1000; ++i) wild.record({engine::Vec3(0, 0, 1e9f), engine::Quat(1, 0, 0, 0)}, &part);
    struct Case {
        const char* name;
        std::string text;
        const char* why;  // the start of the reason
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "not a replay: "},
        {"huge", std::string(kMaxReplayBytes + 1, ' '), "larger than a replay can be"},
        {"another program's JSON", R"({"format": "photos", "version": 1})", "not a replay file"},
        {"a newer version", edit([](auto& j) { j["version"] = 7; }), "replay version 7 (this build reads 1)"},
        {"a level that does not exist", edit([](auto& j) { j["level"] = 99; }), "a level this game does not have"},
        {"a bike that does not exist", edit([](auto& j) { j["bike"] = -1; }), "a bike this game does not have"},
        {"a NaN time", edit([](auto& j) { j["time"] = "NaN"; }), "an impossible time"},
        {"splits running backwards", edit([](auto& j) {
             j["splits"] = {9.0, 3.0};
         }),
         "impossible split times"},
        {"a path that is not base64", edit([](auto& j) { j["path"] = "***"; }), "the path is not base64"},
        {"a damaged path", edit([](auto& j) {
             const std::string p = j["path"];
             // Dividing by 8 and multiplying by 4 keeps about half the text in whole groups of
             // four: 1000 characters become 500. It stays valid base64, so the refusal comes from
             // the trajectory data.
             j["path"] = p.substr(0, p.size() / 8 * 4);
         }),
         "trajectory data is damaged"},
        {"a path a million km away", edit([&](auto& j) {
             Replay r = sample();
             r.path = wild.encode();
             // The wild path is passed through writeReplay to get it in the same text form as a
             // real one, then only that field is taken over.
             j["path"] = nlohmann::json::parse(writeReplay(r))["path"];
         }),
         "trajectory holds an impossible pose"},
        {"a path of another length", edit([](auto& j) { j["time"] = 95.0; }), "the path does not match the time"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case keeps one refusal's reason from passing for the next one's.
        std::string why;
        EXPECT_FALSE(readReplay(c.text, 6, 2, why)) << c.name;
        // rfind from position 0 tests for a prefix. Some reasons end in details, such as the JSON
        // parser's own message, which the table leaves out.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
    }
}

}  // namespace
}  // namespace game
