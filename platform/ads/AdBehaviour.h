#pragma once
// How the two simulated ad networks behave: fill rate, load latency and the error a failed load
// reports, per kind of ad; how long initialisation takes; and, for scenarios, a simulated viewer
// that closes full-screen ads by itself. Read from a small JSON file (`--ads FILE`, the scenario
// option "ads"); every value is checked, and a nonsense one is a warning line and its default.
//
//   { "seed": 7,
//     "primary":   { "init_latency": 0.2,
//                    "banner": { "fill": 1, "latency": 0.5, "error_code": 3, "error": "No fill" },
//                    "interstitial": {...}, "rewarded": {...}, "app_open": {...} },
//     "secondary": { "init_latency": 0.5, "init_fails": false, "interstitial": {...}, "rewarded": {...} },
//     "viewer":    { "interstitial_close_after": 2.5, "rewarded": "watch" | "skip" | "player",
//                    "rewarded_skip_after": 1 } }
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace platform {

struct AdUnitBehaviour {
    float fill = 1.0f;     // [0, 1] chance that a load succeeds
    float latency = 1.0f;  // (s, real time) from load to loaded or failed, [0, 60]
    int errorCode = 3;
    std::string error = "No fill";
};

struct AdBehaviour {
    uint64_t seed = 1;
    float primaryInitLatency = 0.2f;  // (s)
    AdUnitBehaviour primaryBanner{0.95f, 0.8f};
    AdUnitBehaviour primaryInterstitial{0.85f, 1.5f};
    AdUnitBehaviour primaryRewarded{0.8f, 2.0f};
    AdUnitBehaviour primaryAppOpen{0.8f, 1.0f};
    float secondaryInitLatency = 0.5f;  // (s)
    bool secondaryInitFails = false;
    AdUnitBehaviour secondaryInterstitial{0.7f, 2.5f};
    AdUnitBehaviour secondaryRewarded{0.7f, 3.0f};

    // Presentation: the close button of an interstitial appears after this long; a rewarded ad
    // pays once its countdown has run out.
    float interstitialCloseDelay = 2.0f;  // (s)
    float rewardedLength = 5.0f;          // (s)

    // The simulated viewer. A negative time or "player" leaves closing to the player.
    enum class Rewarded { Player, Watch, Skip };
    float closeInterstitialAfter = -1.0f;  // (s) after it appeared
    Rewarded rewarded = Rewarded::Player;
    float skipRewardedAfter = 1.0f;  // (s)

    // Networks that never fill: scenarios that do not ask for ads see none.
    static AdBehaviour noFill();
};

// Reads a behaviour over the defaults; each problem adds one line to `warnings`.
AdBehaviour parseAdBehaviour(const nlohmann::json& doc, std::vector<std::string>& warnings);
// Reads a file (at most 64 KiB). A file that cannot be read or parsed gives the defaults and a warning.
AdBehaviour loadAdBehaviourFile(const std::string& path, std::vector<std::string>& warnings);

}  // namespace platform
