#include "game/level_objects/carScript.h"

#include "engine/input/Input.h"

namespace game {

void carScript::update() {
    if (engine::Input::getKeyDown("Space")) go = true;
    if (!go) return;
    // Once started nothing stops it: the torque is written again every frame.
    const float torque = static_cast<float>(enginePower);
    if (engine::WheelCollider* rr = wheelRR.get()) rr->motorTorque = torque;
    if (engine::WheelCollider* rl = wheelRL.get()) rl->motorTorque = torque;
}

}  // namespace game
