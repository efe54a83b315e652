#pragma once
// A keyframed clip: local rotations (and, for the root bone, local positions) per bone path,
// sampled with slerp between keys. Loaded from content ("asset:anim/clips/neutral.json"):
//
//   {"length": 1.0, "loop": true,
//    "tracks": [{"bone": "root/Hips", "rotations": [{"time": 0, "euler": [x, y, z]}, ...],   // or "quat": [x, y, z, w]
//                "positions": [{"time": 0, "value": [x, y, z]}]}, ...]}
//
// Bad keys (NaN, negative time) are dropped with a warning naming the file and bone; a clip with a
// length of zero or less, or with no usable track, still loads and holds its first keys.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct RotationKey {
    float time = 0;  // (s)
    Quat value{1, 0, 0, 0};
};

struct PositionKey {
    float time = 0;    // (s)
    Vec3 value{0.0f};  // (m) local to the parent bone
};

struct BoneTrack {
    std::string bone;                    // path below the animator's object, "root/Hips/Spine"
    std::vector<RotationKey> rotations;  // sorted by time
    std::vector<PositionKey> positions;  // sorted by time; usually empty

    Quat sampleRotation(float t) const;  // identity without keys
    Vec3 samplePosition(float t) const;  // call only with keys
};

class AnimationClip {
public:
    std::string name;  // file stem, for messages
    float length = 0;  // (s); 0 samples every track at its first key
    bool loop = true;
    std::vector<BoneTrack> tracks;

    // Clip time of a playhead `seconds` in: wrapped when looping, held at the end otherwise.
    float wrap(float seconds) const;

    // Parses the JSON text of a clip. Problems that leave the clip usable are appended to
    // `warnings`; a document that is not a clip at all returns false with `error` set.
    static bool parse(std::string_view json, std::string_view name, AnimationClip& out,
                      std::vector<std::string>& warnings, std::string& error);
};

}  // namespace engine
