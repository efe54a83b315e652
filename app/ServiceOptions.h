#pragma once
// How the command line, the environment and scenario files choose the outside services' back ends.
#include <string>

namespace app {

struct ServiceFlags {
    std::string remoteConfigUrl;  // --remote-config, else $MOTOSTUNT_REMOTE_CONFIG_URL
    std::string adsFile;          // --ads
    bool offline = false;
};

// The game: a real fetch when an address is given, the ads file or the default mix, analytics in
// SQLite, desktop notifications.
void configureGameServices(const ServiceFlags& flags);

// Scenarios: the options "ads" and "remote_config"; without them, networks that fill nothing and no
// fetch. useScenarioServices() takes what the file asked for, just before its app is set up.
void installScenarioServiceOptions();
void useScenarioServices();

// `motostunt analytics [--json] [--last N]`: what the analytics database in the data folder holds.
int printAnalytics(bool json, int last);

}  // namespace app
