#pragma once
// The game's page in the platform's app store, opened by the rate prompt.
#include <string>
#include <string_view>

namespace game {

inline constexpr std::string_view kStoreHost = "https://play.google.com";
inline constexpr std::string_view kApplicationId = "com.zlt.motostunt";

// The store's app-details page: host + "/store/apps/details?id=" + application id.
inline std::string StorePageUrl() {
    return std::string(kStoreHost) + "/store/apps/details?id=" + std::string(kApplicationId);
}

}  // namespace game
