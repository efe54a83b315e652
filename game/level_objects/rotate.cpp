/*
 * Passes the three speeds to the transform as one rotation each update.
 */
#include "game/level_objects/rotate.h"

#include "engine/core/Transform.h"

namespace game {

void rotate::update() { transform().rotate(engine::Vec3(XSpeed, YSpeed, ZSpeed)); }

}  // namespace game
