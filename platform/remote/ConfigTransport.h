#pragma once
// How the remote configuration reaches the game: a GET over HTTP(S) or from a file:// address
// (libcurl, on the fetch worker), or a fixed answer (scenarios, tests).
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// What one fetch brought back, before anyone looked at the body.
struct FetchResult {
    bool delivered = false;  // a whole answer arrived (any status)
    std::string error;       // why not, when !delivered: refused, timed out, cut off, too large
    long status = 0;         // HTTP status; file:// answers count as 200
    std::string body;
};

struct TransportLimits {
    long timeoutMs = 5000;            // (ms) the whole transfer, connection included
    size_t maxBodyBytes = 64 * 1024;  // a longer body is an error, not a truncated answer
    long maxRedirects = 3;
};

class ConfigTransport {
public:
    virtual ~ConfigTransport() = default;
    // Runs on the fetch worker. Returns within the limits' timeout, sooner once cancel() was called.
    virtual FetchResult fetch() = 0;
    // Safe from any thread: the fetch in progress, if any, gives up as soon as it can.
    virtual void cancel() {}
    // Where the answer comes from, for log lines.
    virtual std::string describe() const = 0;
    // An answer that needs no waiting is fetched without a worker and delivered on the next
    // frame, so scenario runs do not depend on thread timing.
    virtual bool immediate() const { return false; }
};

// libcurl's run-time name. It is opened on the first fetch, not linked: a run that fetches nothing
// never loads it. Without it a fetch fails with the reason, as one offline does.
inline constexpr const char* kCurlLibrary = "libcurl.so.4";

// http://, https:// or file:// only; redirects may lead to http(s) only.
std::unique_ptr<ConfigTransport> makeCurlTransport(std::string url, TransportLimits limits = {},
                                                   const char* library = kCurlLibrary);
std::unique_ptr<ConfigTransport> makeFixedTransport(FetchResult answer);

}  // namespace platform
