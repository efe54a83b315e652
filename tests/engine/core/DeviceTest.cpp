/*
 * Exercises the Device facade: memory size, network reachability, quality level, quitting and
 * opening web addresses. Device is used through static calls, so an override set in one place is
 * seen by later queries, by App and by the reflected "Device" global. The address tests first
 * check which addresses are accepted and recorded, then start a small shell script as the opener
 * to see exactly what arguments a child process receives.
 */
#include "engine/core/Device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/App.h"
#include "engine/core/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct DeviceTest : ::testing::Test {};

TEST_F(DeviceTest, MemoryComesFromMeminfoUntilOverridden) {
    // MemTotal is the first line of /proc/meminfo and is given in kB. Integer division drops the
    // remainder, so 2047 kB would count as 1 MB.
    std::ifstream in("/proc/meminfo");
    std::string label;
    long long kb = 0;
    in >> label >> kb;
    ASSERT_EQ(label, "MemTotal:");
    EXPECT_EQ(Device::systemMemoryMB(), static_cast<int>(kb / 1024));

    for (int mb : {512, 2048, 2049, 8192}) {
        Device::overrideMemoryMB(mb);
        EXPECT_EQ(Device::systemMemoryMB(), mb);
    }
    Device::reset();
    EXPECT_EQ(Device::systemMemoryMB(), static_cast<int>(kb / 1024));
}

TEST_F(DeviceTest, ReachabilityOverrideWinsAndClears) {
    const NetworkReachability probed = Device::reachability();
    EXPECT_NE(probed, NetworkReachability::ReachableViaCarrierDataNetwork);  // the probe never claims mobile data
    for (auto r : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                   NetworkReachability::ReachableViaLocalAreaNetwork}) {
        Device::overrideReachability(r);
        EXPECT_EQ(Device::reachability(), r);
        EXPECT_EQ(Device::online(), r != NetworkReachability::NotReachable);
    }
    Device::clearReachabilityOverride();
    EXPECT_EQ(Device::reachability(), probed);
}

TEST_F(DeviceTest, QualityLevelClampsToTheNamesList) {
    struct Case {
        int set;
        int expect;
    };
    // The default names list ends at index 5, so 9 becomes 5 and -2 becomes 0.
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{5, 5}, Case{9, 5}, Case{-2, 0}}) {
        Device::setQualityLevel(c.set);
        EXPECT_EQ(Device::qualityLevel(), c.expect) << c.set;
    }
    // Shrinking the list after the level was set must clamp it again: with two names the highest
    // index is 1.
    Device::setQualityLevel(5);
    Device::setQualityNames({"Low", "High"});
    EXPECT_EQ(Device::qualityLevel(), 1);  // 5 no longer exists
}

TEST_F(DeviceTest, QuitReachesTheRunningApp) {
    App app;
    EXPECT_FALSE(app.quitRequested());
    Device::quit();
    EXPECT_TRUE(Device::quitRequested());
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(DeviceTest, OnlyWebAndMailAddressesAreAccepted) {
    struct Case {
        const char* address;
        bool ok;
    };
    // The scheme is matched without regard to case, but it must start at the first character, so a
    // leading space or dash is refused. A scheme with nothing after it is refused, as is an
    // address containing a line break.
    const Case cases[] = {
        {"http://example.com", true},
        {"https://play.google.com/store/apps/details?id=com.example.game", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:support@example.com", true},
        {"http://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"market://details?id=x", false},
        {" http://example.com", false},
        {"-http://example.com", false},
        {"http://example.com/\nrm -rf ~", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A fresh capture and an emptied list for each case make the expected counts of one belong
        // to this address alone.
        LogCapture log;
        Device::clearOpenedUrls();
        EXPECT_EQ(Device::openURL(c.address), c.ok) << c.address;
        if (c.ok) {
            ASSERT_EQ(Device::openedUrls().size(), 1u);
            EXPECT_EQ(Device::openedUrls()[0], c.address);
        } else {
            EXPECT_TRUE(Device::openedUrls().empty()) << c.address;
            EXPECT_EQ(
                log.count(LogLevel::Warning, fmt::format("Device: refused to open \"{}\": only http, https and mailto "
                                                         "addresses are opened",
                                                         c.address)),
                1);
        }
    }
}

TEST_F(DeviceTest, GlobalRecordReadsAndOverrides) {
    registerDeviceGlobals();
    const Value device = findGlobal("Device");
    ASSERT_TRUE(device.type);
    Member m;
    Boxed box;
    ASSERT_TRUE(findMember(device, "systemMemorySize", m, box));
    int mb = 1024;
    // The Value points at the local and carries its type. Writing through the reflected member
    // must end in the same override that the static call reads.
    ASSERT_TRUE(writeMember(m, Value{&mb, &typeOf<int>()}));
    EXPECT_EQ(Device::systemMemoryMB(), 1024);

    ASSERT_TRUE(findMember(device, "internetReachability", m, box));
    NetworkReachability none = NetworkReachability::NotReachable;
    ASSERT_TRUE(writeMember(m, Value{&none, &typeOf<NetworkReachability>()}));
    EXPECT_FALSE(Device::online());

    MethodInfo open;
    ASSERT_TRUE(findMethod(device, "OpenURL", open));
    std::string address = "https://example.com/privacy";
    const Value arg{&address, &typeOf<std::string>()};
    // The result comes back boxed, and the cast below relies on OpenURL returning a bool.
    Boxed ok = open.invoke(open, device.ptr, &arg);
    EXPECT_TRUE(*static_cast<bool*>(ok.value().ptr));
    ASSERT_TRUE(findMember(device, "openedUrls", m, box));
    EXPECT_EQ(*static_cast<std::vector<std::string>*>(m.value.ptr), std::vector<std::string>{address});
    std::string error;
    // The member's own value is written back, so its type matches and only the read-only rule can
    // cause the refusal.
    EXPECT_FALSE(writeMember(m, m.value, &error));  // read-only
}

// A stand-in for xdg-open that writes its argument count and arguments, one per line.
struct OpenerFixture : DeviceTest {
    fs::path dir;
    fs::path opener;
    fs::path out;
    void SetUp() override {
        DeviceTest::SetUp();
        // The process id keeps test processes running at the same time apart, and remove_all
        // clears what an earlier run with the same id left.
        dir = fs::temp_directory_path() / ("motostunt-opener-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        opener = dir / "opener";
        out = dir / "args.txt";
        // printf repeats its format for each argument, so one argument gives "1", a newline, the
        // address and a newline. The temporary stream closes here, which matters because Linux
        // refuses to execute a file still open for writing.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << "'\n";
        // A newly written file has no execute permission, so without this the script could not be
        // started.
        fs::permissions(opener, fs::perms::owner_all);
        Device::setUrlMode(UrlMode::Open);
        Device::setUrlOpener(opener.string());
    }
    void TearDown() override { fs::remove_all(dir); }
    // Gives an empty string when the opener never wrote its file.
    std::string recorded() {
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(OpenerFixture, HostileAddressIsOneArgumentAndNeverRunByAShell) {
    const fs::path marker = dir / "pwned";
    // The semicolon, $( ) and backticks would each create the marker file if a shell evaluated the
    // address, and the spaces and quotes would split or alter it.
    const std::string address = "https://example.com/?a=1;touch " + marker.string() + "&b=$(touch " + marker.string() +
                                ")`touch " + marker.string() + "` 'quoted' \"dq\"";
    ASSERT_TRUE(Device::openURL(address));
    // The opener runs as its own process, so its output may be read only after this call has
    // waited for it.
    EXPECT_EQ(Device::reapOpeners(true), 0);
    EXPECT_EQ(recorded(), "1\n" + address + "\n");
    EXPECT_FALSE(fs::exists(marker));
    ASSERT_EQ(Device::openedUrls().size(), 1u);
    EXPECT_EQ(Device::openedUrls()[0], address);
}

TEST_F(OpenerFixture, RecordModeNeverStartsTheOpener) {
    Device::setUrlMode(UrlMode::Record);
    ASSERT_TRUE(Device::openURL("https://example.com"));
    // Nothing was started, so there is nothing to wait for and no output file, yet the address is
    // still listed as opened.
    EXPECT_EQ(Device::reapOpeners(true), 0);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Device::openedUrls().size(), 1u);
}

TEST_F(OpenerFixture, MissingOpenerIsReportedNotFatal) {
    Device::setUrlOpener((dir / "no-such-opener").string());
    // Capturing begins after the opener is set, so the single expected line comes from openURL,
    // which reports the failed start itself by returning false.
    LogCapture log;
    EXPECT_FALSE(Device::openURL("https://example.com"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("could not start"), std::string::npos);
}

}  // namespace
