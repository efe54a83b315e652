// The authored tween component: plays from its rest pose each time and goes back to it when stopped.
#include "engine/tween/TweenAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/tween/TweenSystem.h"

namespace {

TEST(TweenAnimationTest, ReplaysFromTheRestPoseAndStopsBackAtIt) {
    engine::tween::reset();
    engine::App app;
    app.addSystem<engine::TweenSystem>();
    engine::SceneObject& notice = app.scene().createObject("Notice");
    notice.transform().setLocalEulerAngles(engine::Vec3(0, 0, 5));
    auto& anim = notice.addComponent<engine::TweenAnimation>();
    anim.rotation = engine::Vec3(0, 0, 20);
    anim.duration = 0.5f;
    anim.loops = 1;
    anim.ease = engine::tween::Ease::Linear;

    anim.play();
    app.runFrames(15, 0.02);  // 0.3 s: 60 % of the turn
    EXPECT_NEAR(notice.transform().localEulerAngles().z, 17, 0.01f);
    anim.play();  // starts over from 5, not from 17
    app.runFrames(15, 0.02);
    EXPECT_NEAR(notice.transform().localEulerAngles().z, 17, 0.01f);
    app.runFrames(20, 0.02);
    EXPECT_FALSE(anim.playing());
    EXPECT_NEAR(notice.transform().localEulerAngles().z, 25, 0.01f);

    anim.loops = -1;
    anim.play();
    app.runFrames(7, 0.02);
    notice.setActive(false);  // switching the object off stops it at rest
    EXPECT_FALSE(anim.playing());
    EXPECT_NEAR(notice.transform().localEulerAngles().z, 5, 0.01f);
    engine::tween::reset();
}

}  // namespace
