/*
 * Chooses the settings the platform services start with, and prints the recorded analytics. The
 * game writes its flags straight into the shared defaults. Scenario options are first checked,
 * then gathered in one pending object by the two driver callbacks; useScenarioServices() copies
 * that object over the defaults and resets it, so one scenario's options do not reach the next.
 * The options must therefore be applied before that call.
 */
#include "app/ServiceOptions.h"

#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/core/DataFolder.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/scenario/ScenarioRunner.h"
#include "platform/Services.h"
#include "platform/analytics/AnalyticsStore.h"

namespace app {

using nlohmann::json;

void configureGameServices(const ServiceFlags& flags) {
    platform::ServiceSettings& s = platform::defaultServiceSettings();
    s.offline = flags.offline;
    s.remoteConfigUrl = flags.remoteConfigUrl;
    // The flag wins; the environment variable is looked at only when the flag is empty.
    if (s.remoteConfigUrl.empty())
        if (const char* env = std::getenv("MOTOSTUNT_REMOTE_CONFIG_URL")) s.remoteConfigUrl = env;
    if (!flags.adsFile.empty()) {
        std::vector<std::string> warnings;
        s.ads = platform::loadAdBehaviourFile(flags.adsFile, warnings);
        // Odd entries in the ads file are logged and do not stop the start.
        for (auto& w : warnings) engine::log::warning(w);
    }
    s.desktopNotifications = true;
}

namespace {

platform::ServiceSettings scenarioDefaults() {
    platform::ServiceSettings s;
    s.ads = platform::AdBehaviour::noFill();
    return s;
}

platform::ServiceSettings& pending() {
    // Made on first use and kept for the whole process, because the options arrive in one callback
    // and are used in a later call.
    static platform::ServiceSettings s = scenarioDefaults();
    return s;
}

// "remote_config": {"status": 200, "body": {...} or "text"} | {"error": "why"} | {"url": "..."}
std::string checkRemoteConfig(const json& v) {
    if (!v.is_object()) return "an object: {\"status\", \"body\"}, {\"error\"} or {\"url\"}";
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "status" && it.key() != "body" && it.key() != "error" && it.key() != "url")
            return fmt::format("unknown key '{}'", it.key());
    // Each contains() has to come first: reading a missing key of a const json object with [] is
    // undefined.
    if (v.contains("status") && !v["status"].is_number_integer()) return "\"status\" is a whole number";
    if (v.contains("error") && !v["error"].is_string()) return "\"error\" is a text";
    if (v.contains("url") && !v["url"].is_string()) return "\"url\" is a text";
    // A status alone, such as {"status": 404}, is refused. This also guarantees that applyOption
    // finds a "body" once it has ruled out "url" and "error".
    if (!v.contains("url") && !v.contains("error") && !v.contains("body"))
        return "needs \"body\", \"error\" or \"url\"";
    return "";
}

}  // namespace

void installScenarioServiceOptions() {
    auto& d = engine::scenarioDrivers();
    // Three answers: nullopt for a key that is not handled here, an empty text for a good value,
    // and otherwise what is wrong with it.
    d.checkOption = [](const std::string& key, const json& v) -> std::optional<std::string> {
        if (key == "ads") {
            if (!v.is_object()) return std::string("an object describing the two ad networks");
            std::vector<std::string> warnings;
            platform::parseAdBehaviour(v, warnings);
            return warnings.empty() ? std::string() : warnings.front();
        }
        if (key == "remote_config") return checkRemoteConfig(v);
        return std::nullopt;
    };
    d.applyOption = [](const std::string& key, const json& v) {
        platform::ServiceSettings& s = pending();
        if (key == "ads") {
            std::vector<std::string> warnings;
            s.ads = platform::parseAdBehaviour(v, warnings);
        } else if (key == "remote_config") {
            // "url" beats "error", and "error" beats "body". With a url no canned answer is
            // stored.
            if (v.contains("url")) {
                s.remoteConfigUrl = v["url"].get<std::string>();
                return;
            }
            platform::FetchResult r;
            if (v.contains("error")) {
                r.error = v["error"].get<std::string>();
            } else {
                r.delivered = true;
                r.status = v.value("status", 200);
                // A text body is taken as it is, without JSON quotes; any other value is turned
                // into its JSON text. Without "status" the answer counts as 200.
                r.body = v["body"].is_string() ? v["body"].get<std::string>() : v["body"].dump();
            }
            s.remoteAnswer = r;
        }
    };
}

void useScenarioServices() {
    platform::ServiceSettings& s = pending();
    // The network state is read at this moment, so it has to be set before this call.
    s.offline = !engine::Device::online();
    platform::defaultServiceSettings() = s;
    s = scenarioDefaults();
}

int printAnalytics(bool asJson, int last) {
    auto path = engine::dataPath(platform::AnalyticsService::kDatabaseFile);
    if (!path || !engine::dataFileExists(platform::AnalyticsService::kDatabaseFile)) {
        std::cerr << "no analytics recorded yet (no " << platform::AnalyticsService::kDatabaseFile
                  << " in the data folder)\n";
        return 1;
    }
    platform::AnalyticsStore store;
    std::string error;
    std::vector<platform::AnalyticsEvent> events;
    std::vector<platform::UserProperty> props;
    // The chain stops at the first step that fails, so the error text belongs to that step. A
    // negative count becomes 0 before the cast; -1 would otherwise turn into a huge size_t.
    if (!store.openReadOnly(path->string(), error) ||
        !store.readEvents(static_cast<size_t>(std::max(last, 0)), events, error) ||
        !store.readProperties(props, error)) {
        std::cerr << "cannot read the analytics database: " << error << "\n";
        return 1;
    }
    if (asJson) {
        json out = {{"events", json::array()}, {"user_properties", json::object()}};
        for (auto& e : events)
            out["events"].push_back({{"time", e.time},
                                     {"session", e.session},
                                     {"name", e.name},
                                     {"parameter", e.parameter},
                                     {"value", e.value}});
        // Properties are keyed by name, so a repeated name would keep its last value.
        for (auto& p : props) out["user_properties"][p.name] = p.value;
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    for (auto& e : events) {
        const auto t = static_cast<std::time_t>(e.time);
        std::tm tm{};
        localtime_r(&t, &tm);
        // tm_year counts from 1900 and tm_mon from 0: January 2024 is held as 124 and 0. The text
        // shows local time, while the JSON form keeps the stored number.
        std::cout << fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}  {}  {}  {}={}\n", tm.tm_year + 1900,
                                 tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, e.session, e.name,
                                 e.parameter, e.value);
    }
    std::cout << events.size() << " event(s); user properties:";
    for (auto& p : props) std::cout << " " << p.name << "=" << p.value;
    std::cout << "\n";
    return 0;
}

}  // namespace app
