/*
 * Fetches one address with libcurl, which is loaded at run time, and returns a FetchResult.
 * fetch() checks the scheme, gets the library, sets up a handle and blocks until the transfer
 * ends. Meanwhile libcurl calls write() to collect the body and progress() to ask whether to go
 * on. cancel() only sets an atomic flag that progress() reads, which is how another thread stops a
 * transfer.
 */
#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "engine/core/SharedLibrary.h"
#include "platform/remote/ConfigTransport.h"

namespace platform {

namespace {

// The part of libcurl a fetch uses, opened on the first fetch.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
};

// Fails if a single function is missing, so fetch() never gets a half-filled table. The global
// set-up has to come after the binding, since it is called through that table.
bool bindCurl(engine::SharedLibrary& lib, CurlApi& api) {
    if (!(lib.bind("curl_global_init", api.global_init) && lib.bind("curl_easy_init", api.easy_init) &&
          lib.bind("curl_easy_setopt", api.easy_setopt) && lib.bind("curl_easy_perform", api.easy_perform) &&
          lib.bind("curl_easy_getinfo", api.easy_getinfo) && lib.bind("curl_easy_cleanup", api.easy_cleanup) &&
          lib.bind("curl_easy_strerror", api.easy_strerror)))
        return false;
    // Not thread-safe, and needed once per process: here, under the library's own once-flag.
    api.global_init(CURL_GLOBAL_DEFAULT);
    return true;
}

bool hasScheme(const std::string& url, const char* scheme) {
    const std::string s(scheme);
    if (url.size() < s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
    return true;
}

class CurlTransport final : public ConfigTransport {
public:
    CurlTransport(std::string url, TransportLimits limits, engine::LazyLibrary<CurlApi>& library)
        : url_(std::move(url)), limits_(limits), library_(library) {}

    FetchResult fetch() override {
        FetchResult r;
        const bool isFile = hasScheme(url_, "file://");
        if (!isFile && !hasScheme(url_, "http://") && !hasScheme(url_, "https://")) {
            r.error = "only http, https and file addresses are fetched";
            return r;
        }
        const CurlApi* api = library_.get();
        if (!api) {
            // Fetched configuration is an extra: without the library the game runs as offline.
            r.error = "the HTTP client is not installed (" + library_.error() + ")";
            return r;
        }
        CURL* curl = api->easy_init();
        if (!curl) {
            r.error = "the HTTP client could not start";
            return r;
        }
        // Lives on this stack frame, which is enough because libcurl uses it only during
        // easy_perform().
        Sink sink{&r.body, limits_.maxBodyBytes, false, this};
        char errbuf[CURL_ERROR_SIZE] = {};
        api->easy_setopt(curl, CURLOPT_URL, url_.c_str());
        api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        // Keeps libcurl from using signals for its timeouts, which does not suit a process with
        // several threads.
        api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.timeoutMs);
        api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.timeoutMs);
        api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        api->easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
        // A server may send us elsewhere on the web, never onto this machine's files.
        api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
        api->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        // libcurl calls the progress function only with this set to 0; without it cancel() would
        // have no effect on a running transfer.
        api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlTransport::progress);
        api->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        api->easy_setopt(curl, CURLOPT_USERAGENT, "motostunt");
        const CURLcode code = api->easy_perform(curl);
        long status = 0;
        // Read before the cleanup, which destroys the handle.
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        api->easy_cleanup(curl);
        // Tested before `code`, because the refusal in write() also ends the transfer with an
        // error, and its message would hide the real reason. The default limit of 65536 bytes
        // reads as 64 KiB.
        if (sink.overflow) {
            r.error = "the answer is larger than " + std::to_string(limits_.maxBodyBytes / 1024) + " KiB";
            r.body.clear();
            return r;
        }
        if (code != CURLE_OK) {
            // errbuf has the more detailed text but can be empty; the general text for the code
            // then stands in.
            r.error =
                cancelled_ ? std::string("cancelled") : (errbuf[0] ? std::string(errbuf) : api->easy_strerror(code));
            r.body.clear();
            return r;
        }
        r.delivered = true;
        // An HTTP error such as 404 also gets here, since libcurl is not told to fail on one, so
        // the caller must look at the status. A file has no HTTP status and reports 200.
        r.status = isFile ? 200 : status;
        return r;
    }

    // Nothing clears the flag, so a fetch() started later on this object still finds it set.
    void cancel() override { cancelled_ = true; }
    std::string describe() const override { return url_; }

private:
    struct Sink {
        std::string* body;
        size_t cap;
        bool overflow;
        CurlTransport* self;
    };

    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* sink = static_cast<Sink*>(user);
        const size_t n = size * count;
        // Checked before appending, so the body never grows past the cap. With 65000 of 65536
        // bytes held, a piece of 536 still fits and one of 537 is refused.
        if (sink->body->size() + n > sink->cap) {
            sink->overflow = true;
            return 0;  // makes curl stop with a write error
        }
        sink->body->append(data, n);
        return n;
    }

    // Any value but 0 makes libcurl abort the transfer, and fetch() then reports it as cancelled.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlTransport*>(user)->cancelled_ ? 1 : 0;
    }

    std::string url_;
    TransportLimits limits_;
    engine::LazyLibrary<CurlApi>& library_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace

// The transport keeps a reference to the lazy library, not a copy, so that object must outlive it.
std::unique_ptr<ConfigTransport> makeCurlTransport(std::string url, TransportLimits limits, const char* library) {
    return std::make_unique<CurlTransport>(std::move(url), limits, engine::lazyLibrary<CurlApi>(library, &bindCurl));
}

}  // namespace platform
