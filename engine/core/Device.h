#pragma once
// What the game asks of the device and the application: memory size, platform, network,
// accelerometer, back key, screen sleep, frame rate, quality level, quitting and opening an
// address in the browser. Every value can be overridden (command line, scenarios, tests), and
// reset() puts everything back to what the machine reports.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace engine {

enum class NetworkReachability {
    NotReachable,                    // no network
    ReachableViaCarrierDataNetwork,  // mobile data
    ReachableViaLocalAreaNetwork,    // wifi / cable
};

enum class RuntimePlatform { Android, LinuxPlayer, WindowsPlayer, OSXPlayer, IPhonePlayer };

ENGINE_ENUM(NetworkReachability, NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork)
ENGINE_ENUM(RuntimePlatform, Android, LinuxPlayer, WindowsPlayer, OSXPlayer, IPhonePlayer)

// How openURL hands an address on: recorded only (headless runs, tests) or opened for real.
enum class UrlMode { Record, Open };

class Device {
public:
    // --- memory ---
    static int systemMemoryMB();  // (MB) /proc/meminfo unless overridden
    static void overrideMemoryMB(int megabytes);

    // --- platform. The desktop build stands in for the phone, so it reports Android unless told
    // otherwise; game rules written "on Android only" therefore run on the desktop as well.
    static RuntimePlatform platform();
    static void overridePlatform(RuntimePlatform p);
    static std::string_view platformName(RuntimePlatform p);

    // --- network: none without a non-loopback interface that is up, else local network ---
    static NetworkReachability reachability();
    static void overrideReachability(NetworkReachability r);
    static void clearReachabilityOverride();
    static bool online() { return reachability() != NetworkReachability::NotReachable; }

    // --- accelerometer (g); the input system writes the sampled value once per frame ---
    static Vec3 acceleration() { return acceleration_; }
    static void setAcceleration(const Vec3& g) { acceleration_ = g; }

    // --- back key: the name of the input key that acts as the device's back button ---
    static const std::string& backKey() { return backKey_; }
    static void overrideBackKey(std::string name) { backKey_ = std::move(name); }

    // --- screen sleep (s); the two special values mirror the usual runtime ---
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static int sleepTimeout() { return sleepTimeout_; }
    static void setSleepTimeout(int seconds) { sleepTimeout_ = seconds; }

    // --- frame rate (frames/s); -1 lets the window loop pick its own (vsync) ---
    static int targetFrameRate() { return targetFrameRate_; }
    static void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // --- quality level: an index into the names list, clamped to it ---
    static int qualityLevel() { return qualityLevel_; }
    static void setQualityLevel(int index);
    static const std::vector<std::string>& qualityNames() { return qualityNames_; }
    static void setQualityNames(std::vector<std::string> names);

    // --- focus: whether the player is looking at the game (the window has the keyboard focus,
    // the app is in the foreground). The window writes it; the audio mutes while it is false and
    // the gameplay pauses on losing it. `focusChanges` counts every change, so a poller cannot
    // miss a loss and regain between two of its frames.
    static bool hasFocus() { return focused_; }
    static void setFocus(bool focused);
    static uint64_t focusChanges() { return focusChanges_; }

    // --- quitting: recorded here and passed to the running App ---
    static void quit();
    static bool quitRequested() { return quitRequested_; }

    // --- addresses: only http, https and mailto. Every accepted address is recorded; in Open mode
    // it is also handed to xdg-open as a single argument (no shell is involved at any point).
    // False when the address is refused or the opener could not be started.
    static bool openURL(std::string_view address);
    static bool urlAllowed(std::string_view address);
    static const std::vector<std::string>& openedUrls() { return openedUrls_; }
    static void clearOpenedUrls() { openedUrls_.clear(); }
    static UrlMode urlMode() { return urlMode_; }
    static void setUrlMode(UrlMode m) { urlMode_ = m; }
    // The program that opens addresses (a test points it at a recorder script).
    static void setUrlOpener(std::string program) { urlOpener_ = std::move(program); }
    // Waits for (block) or collects (no block) finished opener processes; returns how many are left.
    static int reapOpeners(bool block);

    // Everything back to the machine's own values and the defaults.
    static void reset();

private:
    static int readMeminfoMB();
    static NetworkReachability probeNetwork();

    static inline std::optional<int> memoryOverride_;
    static inline std::optional<int> memoryCached_;
    static inline RuntimePlatform platform_ = RuntimePlatform::Android;
    static inline std::optional<NetworkReachability> reachabilityOverride_;
    static inline std::optional<NetworkReachability> reachabilityCached_;
    static inline double reachabilityProbedAt_ = 0;  // (s) steady clock of the last probe
    static inline Vec3 acceleration_{0.0f, 0.0f, -1.0f};
    static inline std::string backKey_ = "Escape";
    static inline int sleepTimeout_ = kSystemSetting;
    static inline int targetFrameRate_ = -1;
    static inline std::vector<std::string> qualityNames_{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    static inline int qualityLevel_ = 3;
    static inline bool quitRequested_ = false;
    static inline bool focused_ = true;
    static inline uint64_t focusChanges_ = 0;
    static inline std::vector<std::string> openedUrls_;
    static inline UrlMode urlMode_ = UrlMode::Record;
    static inline std::string urlOpener_ = "xdg-open";
    static inline std::vector<int> openers_;  // pids of running openers
};

// Makes the device reachable from scenarios and the inspector as the global record "Device"
// ("Device.systemMemorySize", "Device.internetReachability", "Device.openedUrls", ...).
void registerDeviceGlobals();

}  // namespace engine
