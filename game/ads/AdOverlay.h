#pragma once
// Draws what the ad networks put on screen, over everything: the banner as a strip at its
// position, the interstitial as a full-screen panel whose close button appears once the network
// allows it (2 s), the rewarded video as a countdown that pays when it runs out (closing it early
// pays nothing). Every creative says it is a test ad, and whether it is personalised.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

class AdOverlay : public engine::Behaviour {
public:
    ENGINE_TYPE(AdOverlay)

    engine::Ref<engine::RectTransform> banner;
    engine::Ref<engine::Text> bannerLabel;
    engine::Ref<engine::SceneObject> fullScreen;  // the panel behind either full-screen ad
    engine::Ref<engine::Text> fullScreenTitle;    // "TEST AD: interstitial (primary network)"
    engine::Ref<engine::Text> fullScreenBody;     // countdown or hint
    engine::Ref<engine::SceneObject> closeButton;
    engine::Ref<engine::Text> closeLabel;

    void lateUpdate() override;
    // The close button: leaves the ad when the network offers it.
    void Close();

    // The banner strip's anchor and pivot for a banner position (top 0 ... centre 6).
    static void placeBanner(engine::RectTransform& rect, int position);

    template <class V> void reflect(V& v) {
        v.field("banner", banner);
        v.field("bannerLabel", bannerLabel);
        v.field("fullScreen", fullScreen);
        v.field("fullScreenTitle", fullScreenTitle);
        v.field("fullScreenBody", fullScreenBody);
        v.field("closeButton", closeButton);
        v.field("closeLabel", closeLabel);
        v.method("Close", &AdOverlay::Close);
    }
};

}  // namespace game
