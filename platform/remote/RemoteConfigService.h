#pragma once
// The remote configuration service: fetches a JSON object of keys ({"BannerShow": true, ...}) on a
// worker thread and hands the game a fetch-completed notification on the main thread in a later
// frame. Only a good answer completes a fetch: status 200 and a JSON object whose values are all
// true or false. Anything else (a dead server, another status, a body that is not such an object)
// is one warning line, keeps the last good configuration, and completes nothing, so the game's
// cached switches stay in force. The last good configuration is kept in the data folder and is
// the configuration from the start of the next run.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/remote/ConfigTransport.h"

namespace platform {

class MainThreadQueue;

// The attributes sent with a fetch; the game sends none.
struct ConfigAttributes {};

// What a completed fetch tells its handlers.
struct ConfigResponse {
    std::string origin;  // where it came from
    long status = 0;
};

// Checks an answer. Empty when it is good; else the one-line reason.
std::string validateConfigAnswer(const FetchResult& answer, nlohmann::json& config);

class RemoteConfigService {
public:
    static constexpr std::string_view kCacheFile = "RemoteConfig.json";

    // Without a transport (no address, or offline) nothing is ever fetched.
    RemoteConfigService(MainThreadQueue& mainThread, std::unique_ptr<ConfigTransport> transport);
    ~RemoteConfigService();  // cancels a running fetch and waits for its worker
    RemoteConfigService(const RemoteConfigService&) = delete;

    using Handler = std::function<void(const ConfigResponse&)>;
    int subscribeFetchCompleted(Handler handler);
    void unsubscribe(int id);
    size_t subscriberCount() const { return handlers_.size(); }

    // Asynchronous. A fetch asked for while one is running (until its answer was handled on the
    // main thread) is folded into it.
    void fetchConfigs(const ConfigAttributes& user, const ConfigAttributes& app);
    bool fetchRunning() const;

    // The current configuration: the last good answer (of this run or a cached earlier one).
    bool getBool(std::string_view key, bool defaultValue) const;
    const nlohmann::json& config() const { return config_; }

    int fetchesStarted() const { return started_; }
    int fetchesCompleted() const { return completed_; }
    const std::string& lastWarning() const { return lastWarning_; }
    bool hasTransport() const { return transport_ != nullptr; }

private:
    struct Worker;
    void finish(FetchResult result);
    void loadCache();

    MainThreadQueue& mainThread_;
    std::unique_ptr<ConfigTransport> transport_;
    std::unique_ptr<Worker> worker_;
    std::map<int, Handler> handlers_;
    int nextHandler_ = 1;
    nlohmann::json config_ = nlohmann::json::object();
    int started_ = 0, completed_ = 0;
    std::string lastWarning_;
};

}  // namespace platform
