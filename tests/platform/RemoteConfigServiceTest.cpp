// The remote configuration over real HTTP: a loopback server inside the test serves good, slow,
// failing, malformed, huge and cut-off answers; only a good one completes a fetch.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../support/TempDataDir.h"
#include "engine/core/DataFolder.h"
#include "engine/core/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/remote/RemoteConfigService.h"

namespace {

using namespace std::chrono_literals;
using platform::RemoteConfigService;

// Runs an httplib server on its own thread, on a loopback port picked by the system, so parallel
// test runs do not collide. The constructor returns once the server is running, so a test can
// fetch from it at once.
class LoopbackServer {
public:
    LoopbackServer() {
        server.Get("/good", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(R"({"BannerShow": false, "CutSceneToGamePlay": true})", "application/json");
        });
        // Sleeps well past the 300 ms limit of the timeout test, so a client that honours its
        // limit gives up before this answer is sent.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(1500ms);
            r.set_content(R"({"BannerShow": true})", "application/json");
        });
        // The body is a valid configuration holding true, so accepting it in spite of its status
        // would show up as a bannerShow of true.
        server.Get("/500", [](const httplib::Request&, httplib::Response& r) {
            r.status = 500;
            r.set_content(R"({"BannerShow": true})", "application/json");
        });
        server.Get("/malformed", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("{\"BannerShow\": tru", "application/json");
        });
        server.Get("/array", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("[true, false]", "application/json");
        });
        // One value has the wrong type beside one that is right. The test expects the whole answer
        // to be refused, not just the bad key.
        server.Get("/wrongtype", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(R"({"BannerShow": "yes", "HideAllAds": false})", "application/json");
        });
        server.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
            std::string body = "{";
            // Grows the body past 70 * 1024 = 71680 bytes, over the 64 KiB (65536 bytes) named in
            // the expected warning. The last pair closes the object properly, so size is the
            // reason to refuse it, not syntax.
            for (int i = 0; body.size() < 70 * 1024; ++i) body += "\"key" + std::to_string(i) + "\": true, ";
            body += "\"BannerShow\": true}";
            r.set_content(body, "application/json");
        });
        server.Get("/partial", [](const httplib::Request&, httplib::Response& r) {
            // Promises 1000 bytes, sends a few, then the connection drops.
            r.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
                // The first call, at offset 0, sends 15 of the 1000 promised bytes; the next comes
                // with offset 15 and returns false, which aborts the transfer.
                if (offset > 0) return false;
                sink.write("{\"BannerShow\": ", 15);
                return true;
            });
        });
        server.Get("/to-good", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/good"); });
        // A remote answer must not lead the client to a local file, although file addresses given
        // directly do work.
        server.Get("/to-file",
                   [](const httplib::Request&, httplib::Response& r) { r.set_redirect("file:///etc/hostname"); });
        // Points back at itself, so a fetch ends when the client stops following redirects.
        server.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
        // Binding comes before the thread starts, so the port is known here and url() needs no
        // synchronisation with the listening thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackServer() {
        // listen_after_bind() returns once the server is stopped, so joining first would wait
        // forever.
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};

class RemoteConfigTest : public ::testing::Test {
protected:
    // One server serves the whole suite, while the data folder below belongs to the fixture object
    // and is new for each test.
    static void SetUpTestSuite() { server = new LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // Fetches once through a fresh service and runs the main-thread queue until the worker is done.
    struct Outcome {
        int completions = 0;
        std::string warning;
        bool bannerShow = false;
    };
    // Every call builds its own service, but all calls in one test share the data folder. A
    // configuration cached by an earlier fetch is therefore what a later, failing one falls back
    // on.
    Outcome fetch(const std::string& url, platform::TransportLimits limits = {},
                  const char* library = platform::kCurlLibrary) {
        // Declared before the service, so it is destroyed after the service that was given it.
        platform::MainThreadQueue queue;
        RemoteConfigService service(queue, platform::makeCurlTransport(url, limits, library));
        Outcome out;
        service.subscribeFetchCompleted([&](const platform::ConfigResponse&) { ++out.completions; });
        service.fetchConfigs({}, {});
        // Bounds the wait, so that a worker which does not finish shows up as failed expectations
        // instead of an endless loop here.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Both conditions are needed: the worker can be finished while its result still waits in
        // the queue, and the queue can be empty while the worker is still fetching.
        while ((service.fetchRunning() || queue.pending()) && std::chrono::steady_clock::now() < deadline) {
            queue.drain();
            std::this_thread::sleep_for(2ms);
        }
        queue.drain();
        out.warning = service.lastWarning();
        // The fallback is true, so a false here must come from a configuration, either just
        // fetched or read from the cache.
        out.bannerShow = service.getBool("BannerShow", true);
        return out;
    }

    static LoopbackServer* server;
    testsupport::TempDataDir data;
};
LoopbackServer* RemoteConfigTest::server = nullptr;

TEST_F(RemoteConfigTest, OnlyAGoodAnswerCompletesAFetch) {
    struct Case {
        const char* path;
        bool completes;
        const char* warning;  // part of the reason
    };
    // The order matters: "/good" has to come first, because it stores BannerShow as false and the
    // failing cases below expect to read that value back.
    const Case cases[] = {
        {"/good", true, ""},
        {"/to-good", true, ""},
        {"/500", false, "status 500"},
        {"/malformed", false, "not JSON"},
        {"/array", false, "an array, not an object"},
        {"/wrongtype", false, "key 'BannerShow' is a string"},
        {"/huge", false, "larger than 64 KiB"},
        {"/partial", false, ""},
        {"/to-file", false, ""},
        {"/loop", false, ""},
        {"/missing", false, "status 404"},
    };
    // The cases share one data folder, so after the first every service starts from its cache.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case keeps the warning count below to the lines of this one
        // fetch.
        engine::LogCapture log;
        const Outcome o = fetch(server->url(c.path));
        EXPECT_EQ(o.completions, c.completes ? 1 : 0);
        if (c.completes) {
            EXPECT_TRUE(o.warning.empty()) << o.warning;
            EXPECT_FALSE(o.bannerShow);
        } else {
            EXPECT_NE(o.warning.find(c.warning), std::string::npos) << o.warning;
            EXPECT_FALSE(o.warning.empty());
            EXPECT_FALSE(o.bannerShow) << "the good answer of the first case stays in force";
            int warnings = 0;
            // Adds 1 for a line at Warning level and 0 for others, so lines at other levels may
            // appear without failing the case.
            for (auto& l : log.lines()) warnings += l.level == engine::LogLevel::Warning;
            EXPECT_EQ(warnings, 1) << "one line names the cause";
        }
    }
}

TEST_F(RemoteConfigTest, ASlowOrDeadServerTimesOutWithoutCompleting) {
    platform::TransportLimits quick;
    quick.timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const Outcome slow = fetch(server->url("/slow"), quick);
    // The limit is 300 ms and the server answers after 1500 ms. Staying below 1400 ms proves that
    // the client gave up by itself and that tearing down the service did not wait for the answer
    // either.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
    EXPECT_EQ(slow.completions, 0);
    EXPECT_NE(slow.warning.find("timed out"), std::string::npos) << slow.warning;

    // Nothing is expected to listen on this port, so the connection itself fails, in contrast to
    // the slow server, which accepts it and then keeps the client waiting.
    const Outcome dead = fetch("http://127.0.0.1:1/config", quick);
    EXPECT_EQ(dead.completions, 0);
    EXPECT_FALSE(dead.warning.empty());
}

TEST_F(RemoteConfigTest, AGoodAnswerIsCachedForTheNextRunAndABadOneKeepsIt) {
    EXPECT_EQ(fetch(server->url("/good")).completions, 1);
    ASSERT_TRUE(engine::dataFileExists(RemoteConfigService::kCacheFile));
    platform::MainThreadQueue queue;
    {
        // Without a transport the values can come from the cache file alone. Each fallback is the
        // opposite of the cached value, so a service that ignored the cache would fail both
        // checks.
        RemoteConfigService next(queue, nullptr);
        EXPECT_FALSE(next.getBool("BannerShow", true));
        EXPECT_TRUE(next.getBool("CutSceneToGamePlay", false));
    }
    EXPECT_EQ(fetch(server->url("/500")).completions, 0);
    RemoteConfigService after(queue, nullptr);
    EXPECT_TRUE(after.getBool("CutSceneToGamePlay", false)) << "the last good configuration stays";

    // Overwrites the good cache with JSON that breaks off. The next service must start all the
    // same, answer with the caller's fallback and log a single line about it.
    ASSERT_TRUE(engine::writeDataFile(RemoteConfigService::kCacheFile, "{\"BannerShow\": 3"));
    engine::LogCapture log;
    RemoteConfigService broken(queue, nullptr);
    EXPECT_TRUE(broken.getBool("BannerShow", true));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(RemoteConfigTest, WithoutLibcurlAFetchFailsAsOneOfflineDoesWithOneWarning) {
    EXPECT_EQ(fetch(server->url("/good")).completions, 1);
    // Each attempt has a new service and transport, so the second one has to report the missing
    // library again, with one line of its own.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        engine::LogCapture log;
        const Outcome o = fetch(server->url("/good"), {}, "libcurl-not-installed.so.4");
        EXPECT_EQ(o.completions, 0);
        EXPECT_NE(o.warning.find("libcurl-not-installed.so.4"), std::string::npos) << o.warning;
        EXPECT_FALSE(o.bannerShow) << "the cached configuration stays in force";
        // An assertion that stops the test, because the next line indexes the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
    }
}

TEST_F(RemoteConfigTest, FileAddressesWorkAndOtherSchemesAreRefused) {
    const auto file = engine::dataDir() / "answer.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the fetch reads it.
    std::ofstream(file) << R"({"BannerShow": false})";
    EXPECT_EQ(fetch("file://" + file.string()).completions, 1);
    const Outcome ftp = fetch("ftp://127.0.0.1/config");
    EXPECT_EQ(ftp.completions, 0);
    EXPECT_NE(ftp.warning.find("only http, https and file"), std::string::npos);
}

TEST_F(RemoteConfigTest, NoTransportMeansNoFetchAndAFetchIsDeliveredOnTheMainThreadOnly) {
    platform::MainThreadQueue queue;
    {
        RemoteConfigService none(queue, nullptr);
        none.fetchConfigs({}, {});
        EXPECT_EQ(none.fetchesStarted(), 0);
    }
    // Answers with a canned status 200 and body without any network, which leaves the hand-over
    // between worker and main thread as the thing under test.
    RemoteConfigService fixed(queue, platform::makeFixedTransport({true, {}, 200, R"({"BannerShow": false})"}));
    int completions = 0;
    const int id = fixed.subscribeFetchCompleted([&](const platform::ConfigResponse&) { ++completions; });
    fixed.fetchConfigs({}, {});
    while (fixed.fetchRunning()) std::this_thread::sleep_for(1ms);
    // The worker has finished by now, but its result is still queued; calling the handler from the
    // worker would already have counted here.
    EXPECT_EQ(completions, 0) << "nothing happens until the main thread drains its queue";
    queue.drain();
    EXPECT_EQ(completions, 1);
    fixed.unsubscribe(id);
    fixed.fetchConfigs({}, {});
    while (fixed.fetchRunning()) std::this_thread::sleep_for(1ms);
    queue.drain();
    EXPECT_EQ(completions, 1) << "an unsubscribed handler is not called";
    // The second fetch completes and is counted although no handler was left to hear of it.
    EXPECT_EQ(fixed.fetchesCompleted(), 2);
}

}  // namespace
