/*
 * Runs fetches and replaces the configuration only when the whole answer passes validation. An
 * immediate transport is called in place and any other on a worker thread, but both ways post the
 * result to the main-thread queue, where finish applies it, writes the cache and calls the
 * handlers. The cache file passes the same validation at construction. Configuration, counters and
 * handlers have no lock, so they belong to the main thread; the worker itself touches only the
 * transport and the queue.
 */
#include "platform/remote/RemoteConfigService.h"

#include <atomic>
#include <thread>

#include "engine/core/DataFolder.h"
#include "engine/core/JsonParse.h"
#include "engine/core/Log.h"
#include "platform/MainThreadQueue.h"

namespace platform {

using nlohmann::json;

namespace {

const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::string: return "a string";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        default: return "a number";
    }
}

}  // namespace

// `config` is assigned only in the last step, so a rejected answer leaves the caller's object as
// it was. The first failing check gives the reason: a 404 with a good body yields "status 404" and
// the body is not parsed.
std::string validateConfigAnswer(const FetchResult& answer, json& config) {
    if (!answer.delivered) return answer.error.empty() ? "no answer" : answer.error;
    if (answer.status != 200) return "status " + std::to_string(answer.status);
    // An answer holds a dozen switches; the limits keep a hostile one from costing more than that.
    json doc;
    if (std::string why; !engine::parseJson(
            answer.body, doc, why, {.maxBytes = 256u << 10, .maxDepth = 8, .maxStringBytes = 256, .maxItems = 1000}))
        return "the answer is not JSON (" + why + ")";
    if (!doc.is_object()) return std::string("the answer is ") + typeName(doc) + ", not an object of keys";
    // One bad value rejects the whole answer: {"A": true, "B": 1} names B and applies neither. An
    // empty object has no key to fail and passes.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!it->is_boolean())
            return "key '" + engine::printable(it.key()) + "' is " + typeName(*it) + ", not true or false";
    config = std::move(doc);
    return {};
}

// The fetch worker: one thread per fetch, joined before the next starts or when the service goes.
// `alive` outlives the service so results posted after it went are dropped.
struct RemoteConfigService::Worker {
    std::thread thread;
    std::atomic<bool> running{false};
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

RemoteConfigService::RemoteConfigService(MainThreadQueue& mainThread, std::unique_ptr<ConfigTransport> transport)
    : mainThread_(mainThread), transport_(std::move(transport)), worker_(std::make_unique<Worker>()) {
    loadCache();
}

RemoteConfigService::~RemoteConfigService() {
    *worker_->alive = false;
    if (transport_) transport_->cancel();
    // The worker still reaches the transport and the queue through this object, so it must end
    // before the members go; destroying a joinable std::thread would also terminate the program.
    if (worker_->thread.joinable()) worker_->thread.join();
}

void RemoteConfigService::loadCache() {
    const engine::DataReadResult r = engine::readDataFile(kCacheFile, 64 * 1024);
    if (r.status == engine::DataReadResult::Status::Missing) return;
    json cached;
    // The cached text is dressed as a delivered answer with status 200, so only the checks on the
    // body can reject it.
    const std::string why = r.ok() ? validateConfigAnswer({true, {}, 200, r.text}, cached) : r.error;
    if (!why.empty()) {
        engine::log::warning("Remote configuration cache {} ignored: {}", kCacheFile, why);
        return;
    }
    config_ = std::move(cached);
}

int RemoteConfigService::subscribeFetchCompleted(Handler handler) {
    const int id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void RemoteConfigService::unsubscribe(int id) { handlers_.erase(id); }

bool RemoteConfigService::fetchRunning() const { return worker_->running; }

void RemoteConfigService::fetchConfigs(const ConfigAttributes&, const ConfigAttributes&) {
    if (!transport_ || worker_->running) return;
    if (worker_->thread.joinable()) worker_->thread.join();  // finished: its result is posted
    ++started_;
    if (transport_->immediate()) {
        // The capture runs fetch() right here; only finish waits for the queue, so handlers are
        // not called from inside fetchConfigs.
        mainThread_.post([this, alive = worker_->alive, result = transport_->fetch()]() mutable {
            if (*alive) finish(std::move(result));
        });
        return;
    }
    // Set before the thread starts; set inside it, a second call could still find it false.
    worker_->running = true;
    worker_->thread = std::thread([this, alive = worker_->alive, transport = transport_.get()] {
        FetchResult result = transport->fetch();
        // Running until the main thread has handled the answer, so nobody sees a gap between.
        mainThread_.post([this, alive, result = std::move(result)]() mutable {
            if (!*alive) return;
            worker_->running = false;
            finish(std::move(result));
        });
    });
}

void RemoteConfigService::finish(FetchResult result) {
    json config;
    const std::string why = validateConfigAnswer(result, config);
    if (!why.empty()) {
        lastWarning_ = why;
        engine::log::warning("Remote configuration from {} not applied: {}; the last configuration stays",
                             transport_->describe(), why);
        return;
    }
    config_ = std::move(config);
    std::string error;
    if (!engine::writeDataFile(kCacheFile, config_.dump(2), &error))
        engine::log::warning("Remote configuration not cached: {}", error);
    ++completed_;
    const ConfigResponse response{transport_->describe(), result.status};
    // A handler may unsubscribe (itself or another) while we walk them.
    auto handlers = handlers_;
    // The walk goes over the copy and the lookup over the live map: if handler 1 removes 2, then 2
    // is skipped and 3 still runs. One added during the walk waits for the next fetch.
    for (auto& [id, h] : handlers)
        if (handlers_.count(id)) h(response);
}

bool RemoteConfigService::getBool(std::string_view key, bool defaultValue) const {
    auto it = config_.find(key);
    return it != config_.end() && it->is_boolean() ? it->get<bool>() : defaultValue;
}

}  // namespace platform
