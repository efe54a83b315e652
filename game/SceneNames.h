#pragma once
// Scene-object names and tags the game looks up by string. Content files carry the same texts, so
// a change here is a change to every scene and template that uses the name.
namespace game {

namespace names {
inline constexpr const char* kGameScenario = "gameScenario";            // holds the controlHub
inline constexpr const char* kRigidBike = "rigid_bike";                 // the spawned bike
inline constexpr const char* kFrontWheelCollider = "coll_front_wheel";  // the front WheelCollider's object
inline constexpr const char* kGameController = "ZLT_GameController";    // the gameplay controller's object
inline constexpr const char* kSfxController = "SFXController";          // parent of the generated sound effects
inline constexpr const char* kSoundSfx = "Sound-SFX";                   // the music source
inline constexpr const char* kButtonPressSfx = "ButtonPress-SFX";       // the UI click source
inline constexpr const char* kButtonPress = "ButtonPress";              // the checkpoint chime
}  // namespace names

namespace tags {
inline constexpr const char* kGameController = "GameController";  // on the gameplay controller's object
inline constexpr const char* kPlayerCollider = "PlayerCollider";  // the bike collider every level trigger knows
inline constexpr const char* kBarrier = "barrier";                // objects that right the bike
inline constexpr const char* kEnemy = "Enemy";                    // car props
}  // namespace tags

}  // namespace game
