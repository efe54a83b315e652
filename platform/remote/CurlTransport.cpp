#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "platform/remote/ConfigTransport.h"

namespace platform {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    CurlTransport(std::string url, TransportLimits limits) : url_(std::move(url)), limits_(limits) { globalInit(); }

    FetchResult fetch() override {
        FetchResult r;
        const bool isFile = hasScheme(url_, "file://");
        if (!isFile && !hasScheme(url_, "http://") && !hasScheme(url_, "https://")) {
            r.error = "only http, https and file addresses are fetched";
            return r;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            r.error = "the HTTP client could not start";
            return r;
        }
        Sink sink{&r.body, limits_.maxBodyBytes, false, this};
        char errbuf[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.timeoutMs);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.timeoutMs);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
        // A server may send us elsewhere on the web, never onto this machine's files.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlTransport::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "motostunt");
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        if (sink.overflow) {
            r.error = "the answer is larger than " + std::to_string(limits_.maxBodyBytes / 1024) + " KiB";
            r.body.clear();
            return r;
        }
        if (code != CURLE_OK) {
            r.error =
                cancelled_ ? std::string("cancelled") : (errbuf[0] ? std::string(errbuf) : curl_easy_strerror(code));
            r.body.clear();
            return r;
        }
        r.delivered = true;
        r.status = isFile ? 200 : status;
        return r;
    }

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
        if (sink->body->size() + n > sink->cap) {
            sink->overflow = true;
            return 0;  // makes curl stop with a write error
        }
        sink->body->append(data, n);
        return n;
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlTransport*>(user)->cancelled_ ? 1 : 0;
    }

    std::string url_;
    TransportLimits limits_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace

std::unique_ptr<ConfigTransport> makeCurlTransport(std::string url, TransportLimits limits) {
    return std::make_unique<CurlTransport>(std::move(url), limits);
}

}  // namespace platform
