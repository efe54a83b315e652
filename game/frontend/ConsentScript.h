#pragma once
// The first scene's consent dialog. Until the player has accepted ("IsFirsttime" 1 in the
// preference store) it shows the dialog with its two links; either answer goes on to the splash.
// Once accepted it passes straight through.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "game/frontend/FrontendScene.h"

namespace game {

class ConsentScript : public engine::Behaviour {
public:
    ENGINE_TYPE(ConsentScript)

    static constexpr const char* kAcceptedKey = "IsFirsttime";  // preference: 1 once accepted
    static constexpr float kBannerPollSeconds = 0.1f;           // (s, scaled)

    // ---- authored ----
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    std::string SplashScreen = "SplashScreen";  // scene loaded when the consent step ends

    // ---- run time ----
    engine::Ref<engine::SceneObject> dialog;  // the first child of this object

    void start() override;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

    template <class V> void reflect(V& v) {
        v.field("PrivacyPolicyLink", PrivacyPolicyLink);
        v.field("TermConditionsLink", TermConditionsLink);
        v.field("SplashScreen", SplashScreen);
        v.field("dialog", dialog);
        v.method("Yes", &ConsentScript::Yes);
        v.method("No", &ConsentScript::No);
        v.method("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy);
        v.method("openTermPolicy", &ConsentScript::openTermPolicy);
    }

private:
    engine::Sequence HideBanner();
    void Leave();

    frontend::SceneChange sceneChange;
};

}  // namespace game
