/*
 * Answers the consent dialog both ways in an app of empty scenes, then checks which scene follows
 * and whether the acceptance is stored. An answer only asks for the scene change, which happens by
 * the end of the next frame, so the tests call frame() before reading sceneName().
 */
#include "game/frontend/ConsentScript.h"

#include "engine/core/Preferences.h"
#include "tests/game/frontend/FrontendFixture.h"

namespace frontendtest {
namespace {

using game::ConsentScript;

class Consent : public FrontendFixture {
public:
    ConsentScript* consent = nullptr;
    SceneObject* dialog = nullptr;
    Consent() {
        SceneObject& host = object("Consent");
        // Created hidden, so finding it active after a frame proves the component opened it.
        dialog = &object("Dialog", &host, false);
        consent = &host.addComponent<ConsentScript>();
    }
};

TEST_F(Consent, AnUnknownSceneNameIsReportedAndTheDialogStaysUsable) {
    consent->SplashScreen = "Nowhere";
    frame();
    EXPECT_TRUE(dialog->activeSelf());
    consent->Yes();
    frame();
    EXPECT_EQ(sceneName(), "Host");
    EXPECT_TRUE(log.contains("Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings"));
    consent->SplashScreen = "SplashScreen";
    consent->No();
    frame();
    EXPECT_EQ(sceneName(), "SplashScreen") << "a later answer still goes on";
}

TEST_F(Consent, OnlyAgreeingIsRemembered) {
    frame();
    consent->No();
    EXPECT_EQ(Preferences::getInt(ConsentScript::kAcceptedKey, 0), 0);
    consent->Yes();  // the same frame: the change is already under way
    EXPECT_EQ(Preferences::getInt(ConsentScript::kAcceptedKey, 0), 0);
    frame();
    EXPECT_EQ(sceneName(), "SplashScreen");
}

}  // namespace
}  // namespace frontendtest
