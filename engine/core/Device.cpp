/*
 * Answers questions about the machine and carries out requests to quit or open an address, all
 * through static state shared by the whole process. Memory and network reads follow one path: an
 * override wins, then a cached value, and only then is the system asked. Opening an address goes
 * through a filter, then a record list, and in Open mode a spawned process whose pid is kept until
 * it is collected. The record at the end holds no state of its own and forwards to the same
 * functions, so a value set by script is the one the game reads.
 */
#include "engine/core/Device.h"

#include "engine/core/Screen.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/App.h"
#include "engine/core/Log.h"

// POSIX leaves this declaration to the program. It is handed to the spawned opener so that it
// inherits the session's variables, such as DISPLAY.
extern char** environ;

namespace engine {

namespace {

constexpr int kFallbackMemoryMB = 4096;       // (MB) when /proc/meminfo cannot be read
constexpr double kReachabilityRefresh = 5.0;  // (s) the game polls every frame; interfaces change rarely

// The steady clock has an arbitrary starting point, so only differences between two results mean
// anything. Changes to the wall clock do not affect them.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

int Device::readMeminfoMB() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // Skips the 9 characters of "MemTotal:"; the stream then skips the padding. The value is
        // in kB, so 16384000 gives 16000 MB.
        std::istringstream fields(line.substr(9));
        long long kb = 0;
        if (fields >> kb && kb > 0) return static_cast<int>(kb / 1024);
        break;
    }
    log::warning("Device: could not read MemTotal from /proc/meminfo; assuming {} MB", kFallbackMemoryMB);
    return kFallbackMemoryMB;
}

int Device::systemMemoryMB() {
    if (memoryOverride_) return *memoryOverride_;
    // The fallback is cached like a real reading, so a failed read is neither retried nor logged
    // again.
    if (!memoryCached_) memoryCached_ = readMeminfoMB();
    return *memoryCached_;
}

// A negative size is stored as 0, which still counts as an override. The cached reading is left
// untouched and returns once the override is reset.
void Device::overrideMemoryMB(int megabytes) { memoryOverride_ = std::max(0, megabytes); }

RuntimePlatform Device::platform() { return platform_; }
void Device::overridePlatform(RuntimePlatform p) { platform_ = p; }

std::string_view Device::platformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    }
    return "Unknown";
}

// Walks the interface addresses until one IPv4 or IPv6 entry belongs to an interface that is up
// and not loopback. This shows a local link, not that the internet answers. Mobile data is never
// reported from here; that value can only come from an override.
NetworkReachability Device::probeNetwork() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface may be listed without an address, and reading its family would then
        // dereference null.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK)) found = true;
    }
    freeifaddrs(list);
    return found ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

NetworkReachability Device::reachability() {
    if (reachabilityOverride_) return *reachabilityOverride_;
    const double now = steadySeconds();
    // The first call always probes; later ones reuse the answer for 5 seconds, so a lost or
    // regained connection can show up that much late. "No network" is cached in the same way.
    if (!reachabilityCached_ || now - reachabilityProbedAt_ > kReachabilityRefresh) {
        reachabilityCached_ = probeNetwork();
        reachabilityProbedAt_ = now;
    }
    return *reachabilityCached_;
}

void Device::overrideReachability(NetworkReachability r) { reachabilityOverride_ = r; }
void Device::clearReachabilityOverride() { reachabilityOverride_.reset(); }

void Device::setQualityLevel(int index) {
    // An empty list gives last = -1; the max below raises it to 0, because clamp needs its upper
    // bound not to be under its lower one.
    const int last = static_cast<int>(qualityNames_.size()) - 1;
    qualityLevel_ = std::clamp(index, 0, std::max(0, last));
}

void Device::setQualityNames(std::vector<std::string> names) {
    qualityNames_ = std::move(names);
    // Clamps the current level again for the new list: level 5 with three names becomes 2.
    setQualityLevel(qualityLevel_);
}

void Device::quit() {
    // Set even when no App is running, so the request can still be read through quitRequested().
    quitRequested_ = true;
    if (App* app = App::currentOrNull()) app->quit();
}

bool Device::urlAllowed(std::string_view address) {
    // Control characters never belong in an address; refusing them keeps log lines and the
    // opener's argument honest.
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    for (std::string_view scheme :
         {std::string_view("http://"), std::string_view("https://"), std::string_view("mailto:")})
        if (startsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
    return false;
}

bool Device::openURL(std::string_view address) {
    if (!urlAllowed(address)) {
        log::warning("Device: refused to open \"{}\": only http, https and mailto addresses are opened", address);
        return false;
    }
    // Recorded before the mode is checked and before the spawn, so an address whose opener fails
    // to start is in the list too.
    openedUrls_.emplace_back(address);
    if (urlMode_ == UrlMode::Record) return true;

    // Collects openers that have finished since the last call without waiting, so they do not pile
    // up as zombies.
    reapOpeners(false);
    // The address travels as one argv entry straight to the opener: no shell ever parses it.
    std::string program = urlOpener_;
    // argv needs writable, null-terminated strings, which a string_view does not promise, hence
    // the local copies.
    std::string arg(address);
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number directly instead of setting
    // errno.
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::warning("Device: could not start {} to open \"{}\" (error {})", program, address, rc);
        return false;
    }
    openers_.push_back(pid);
    return true;
}

int Device::reapOpeners(bool block) {
    std::erase_if(openers_, [block](int pid) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 for a child still running, which keeps its pid in the
        // list. When blocking, each opener is waited for in turn, so the call lasts as long as the
        // slowest one.
        const pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
        return r == pid || r < 0;  // finished, or not ours to wait for any more
    });
    return static_cast<int>(openers_.size());
}

// The cached memory and network readings stay, since they came from the machine itself. Running
// openers also stay listed, so they can still be collected.
void Device::reset() {
    memoryOverride_.reset();
    platform_ = RuntimePlatform::Android;
    reachabilityOverride_.reset();
    acceleration_ = Vec3(0.0f, 0.0f, -1.0f);
    backKey_ = "Escape";
    sleepTimeout_ = kSystemSetting;
    targetFrameRate_ = -1;
    qualityNames_ = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    qualityLevel_ = 3;
    quitRequested_ = false;
    focused_ = true;
    openedUrls_.clear();
    urlMode_ = UrlMode::Record;
    urlOpener_ = "xdg-open";
}

void Device::setFocus(bool focused) {
    // Written before the early return, so Screen gets the value even when the focus here is
    // unchanged. The counter moves only on real changes: starting focused, the calls false, false,
    // true add 2.
    Screen::focused = focused;
    if (focused == focused_) return;
    focused_ = focused;
    ++focusChanges_;
}

namespace {

// Each member reads or overrides the device's value, so a scenario's "set" acts like the flag.
struct DeviceRecord {
    int systemMemorySize() const { return Device::systemMemoryMB(); }
    void setSystemMemorySize(int mb) { Device::overrideMemoryMB(mb); }
    RuntimePlatform platform() const { return Device::platform(); }
    void setPlatform(RuntimePlatform p) { Device::overridePlatform(p); }
    NetworkReachability internetReachability() const { return Device::reachability(); }
    void setInternetReachability(NetworkReachability r) { Device::overrideReachability(r); }
    Vec3 acceleration() const { return Device::acceleration(); }
    int sleepTimeout() const { return Device::sleepTimeout(); }
    void setSleepTimeout(int s) { Device::setSleepTimeout(s); }
    int targetFrameRate() const { return Device::targetFrameRate(); }
    void setTargetFrameRate(int fps) { Device::setTargetFrameRate(fps); }
    int qualityLevel() const { return Device::qualityLevel(); }
    // The level is clamped, so with the six default names setting 9 reads back as 5.
    void setQualityLevel(int q) { Device::setQualityLevel(q); }
    bool quitRequested() const { return Device::quitRequested(); }
    std::vector<std::string> openedUrls() const { return Device::openedUrls(); }
    bool OpenURL(std::string address) { return Device::openURL(address); }
    void Quit() { Device::quit(); }
    bool focused() const { return Device::hasFocus(); }
    void setFocused(bool on) { Device::setFocus(on); }

    // The strings are the names scripts use, so renaming one breaks the scripts that mention it.
    // Properties given a single accessor have no setter here.
    template <class V> void reflect(V& v) {
        v.property("systemMemorySize", &DeviceRecord::systemMemorySize, &DeviceRecord::setSystemMemorySize);
        v.property("platform", &DeviceRecord::platform, &DeviceRecord::setPlatform);
        v.property("internetReachability", &DeviceRecord::internetReachability, &DeviceRecord::setInternetReachability);
        v.property("acceleration", &DeviceRecord::acceleration);
        v.property("sleepTimeout", &DeviceRecord::sleepTimeout, &DeviceRecord::setSleepTimeout);
        v.property("targetFrameRate", &DeviceRecord::targetFrameRate, &DeviceRecord::setTargetFrameRate);
        v.property("qualityLevel", &DeviceRecord::qualityLevel, &DeviceRecord::setQualityLevel);
        v.property("quitRequested", &DeviceRecord::quitRequested);
        v.property("focused", &DeviceRecord::focused, &DeviceRecord::setFocused);
        v.property("openedUrls", &DeviceRecord::openedUrls);
        v.method("OpenURL", &DeviceRecord::OpenURL);
        v.method("Quit", &DeviceRecord::Quit);
    }
};

DeviceRecord deviceRecord;

}  // namespace

void registerDeviceGlobals() { registerGlobal("Device", deviceRecord); }

}  // namespace engine
