#pragma once
// What an Animator plays: float parameters, layers of motions, and the humanoid limbs the IK pass
// bends. Loaded from content ("asset:anim/rider.controller.json"):
//
//   {"parameters": {"lean": 0, "moveAlong": 0},
//    "layers": [{"name": "Base", "weight": 1, "blending": "override", "ikPass": true,
//                "mask": ["root/Hips/lUpperLeg"],          // bone path prefixes; empty: all
//                "motion": {"clip": "asset:anim/clips/neutral.json"}
//                       or {"blend1d": "lean", "children": [{"clip": "...", "threshold": -1}, ...]}
//                       or {"blend2d": ["lean", "moveAlong"], "children": [{"clip": "...", "position": [0, 1]}]}}],
//    "avatar": {"leftHand": {"upper": "...", "lower": "...", "end": "...", "pole": [x, y, z]},
//               "rightHand": ..., "leftFoot": ..., "rightFoot": ..., "head": "root/.../Head",
//               "headForward": [0, 0, 1]}}
//
// Layer 0 always plays at full weight. Poles are directions in the animator object's space from
// the limb's upper joint: where the elbow or knee should point.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/math/Math.h"

namespace engine {

struct AnimatorParameter {
    std::string name;
    float defaultValue = 0;
};

struct BlendChild {
    std::shared_ptr<AnimationClip> clip;
    std::string clipRef;  // "asset:..." for messages
    float threshold = 0;  // 1D trees
    Vec2 position{0.0f};  // 2D trees
};

struct Motion {
    enum class Kind { Clip, Blend1D, Blend2D };
    Kind kind = Kind::Clip;
    int paramX = -1, paramY = -1;      // parameter indices of the blend axes
    std::vector<BlendChild> children;  // one child for a plain clip
};

enum class LayerBlending { Override, Additive };

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1;
    LayerBlending blending = LayerBlending::Override;
    bool ikPass = false;
    std::vector<std::string> mask;  // bone path prefixes; empty: every bone
    Motion motion;
};

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
constexpr int kIKGoalCount = 4;

struct AvatarLimb {
    std::string upper, lower, end;  // bone paths; empty: the goal is not available
    Vec3 pole{0, 0, 1};             // bend direction in the animator object's space
};

struct AnimatorController {
    std::string name;  // file stem, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    AvatarLimb limbs[kIKGoalCount];  // indexed by AvatarIKGoal
    std::string head;                // bone path of the look-at bone
    Vec3 headForward{0, 0, 1};       // the head's facing axis, in its own space

    int parameterIndex(std::string_view name) const;  // -1 when unknown

    // Parses a controller and loads the clips it names through Assets. Problems that leave it
    // usable (an unknown parameter on a blend axis, a clip that does not load) are appended to
    // `warnings`; false and `error` when the document is not a controller.
    static bool parse(std::string_view json, std::string_view name, AnimatorController& out,
                      std::vector<std::string>& warnings, std::string& error);
};

}  // namespace engine
