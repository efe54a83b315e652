#pragma once
// What the analytics service records: events with one string parameter, and user properties.
#include <string>

namespace platform {

struct AnalyticsEvent {
    double time = 0;      // (s) wall clock, seconds since 1970
    std::string session;  // one id per run of the game
    std::string name, parameter, value;
};

struct UserProperty {
    std::string name, value;
    double time = 0;  // (s) wall clock of the last change
};

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* dependencyStatusName(DependencyStatus s);

}  // namespace platform
