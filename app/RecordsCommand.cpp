/*
 * Prints the rides that the records store returns from bests(), as a JSON array or a fixed-width
 * table, and asks the store again for every row to count the runs of that level and bike.
 */
#include "app/RecordsCommand.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "game/records/RideRecorder.h"

namespace app {

int printRecords(bool json) {
    platform::RecordsStore* store = game::RideRecorder::store();
    if (!store) {
        std::cerr << "no records database in the data folder\n";
        return 1;
    }
    const auto bests = store->bests();
    // JSON is chosen ahead of the empty check: with no rides it prints an empty array a script can
    // still parse, where the table form prints a sentence. Both count as success.
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const platform::RunRecord& r : bests)
            out.push_back({{"level", r.level},
                           {"bike", r.bike},
                           {"best", r.totalSeconds},
                           {"splits", r.splits},
                           {"runs", store->runs(r.level, r.bike).size()},
                           {"date", r.finishedAt}});
        std::cout << out.dump(2) << std::endl;
        return 0;
    }
    if (bests.empty()) {
        std::cout << "no finished rides yet\n";
        return 0;
    }
    std::printf("%-6s %-5s %-10s %-5s %s\n", "level", "bike", "best", "runs", "date");
    for (const platform::RunRecord& r : bests)
        std::printf("%-6d %-5d %-10s %-5zu %s\n", r.level, r.bike,
                    game::RideRecorder::FormatTime(r.totalSeconds).c_str(), store->runs(r.level, r.bike).size(),
                    r.finishedAt.c_str());
    return 0;
}

}  // namespace app
