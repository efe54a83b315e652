#include "engine/anim/AnimationClip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/JsonParse.h"

namespace engine {

namespace {

using json = nlohmann::json;

template <class Key> size_t segment(const std::vector<Key>& keys, float t) {
    // Index of the last key at or before t (keys are sorted and non-empty).
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    return it == keys.begin() ? 0 : static_cast<size_t>(it - keys.begin()) - 1;
}

bool finite(float v) { return std::isfinite(v); }

bool readVec3(const json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        if (!finite(out[i])) return false;
    }
    return true;
}

// "euler": [x, y, z] degrees, or "quat": [x, y, z, w] (normalised here; a zero one is bad).
bool readRotation(const json& k, Quat& out) {
    if (auto e = k.find("euler"); e != k.end()) {
        Vec3 v;
        if (!readVec3(*e, v)) return false;
        out = math::fromEuler(v);
        return true;
    }
    const auto q = k.find("quat");
    if (q == k.end() || !q->is_array() || q->size() != 4) return false;
    float c[4];
    for (int i = 0; i < 4; ++i) {
        if (!(*q)[i].is_number()) return false;
        c[i] = (*q)[i].get<float>();
        if (!finite(c[i])) return false;
    }
    const Quat r(c[3], c[0], c[1], c[2]);
    const float len = std::sqrt(glm::dot(r, r));
    if (!(len > 1e-6f)) return false;
    out = r / len;
    return true;
}

// A key's time, or false when it is missing, not a number or negative.
bool readTime(const json& k, float& t) {
    const auto it = k.find("time");
    if (it == k.end() || !it->is_number()) return false;
    t = it->get<float>();
    return finite(t) && t >= 0;
}

}  // namespace

Quat BoneTrack::sampleRotation(float t) const {
    if (rotations.empty()) return Quat(1, 0, 0, 0);
    const size_t i = segment(rotations, t);
    if (i + 1 >= rotations.size()) return rotations[i].value;
    const RotationKey& a = rotations[i];
    const RotationKey& b = rotations[i + 1];
    const float span = b.time - a.time;
    const float f = span > 0 ? math::clamp01((t - a.time) / span) : 0.0f;
    return glm::slerp(a.value, b.value, f);
}

Vec3 BoneTrack::samplePosition(float t) const {
    const size_t i = segment(positions, t);
    if (i + 1 >= positions.size()) return positions[i].value;
    const PositionKey& a = positions[i];
    const PositionKey& b = positions[i + 1];
    const float span = b.time - a.time;
    const float f = span > 0 ? math::clamp01((t - a.time) / span) : 0.0f;
    return a.value + (b.value - a.value) * f;
}

float AnimationClip::wrap(float seconds) const {
    if (!(length > 0) || !finite(seconds)) return 0;
    if (!loop) return math::clamp(seconds, 0.0f, length);
    const float r = std::fmod(seconds, length);
    return r < 0 ? r + length : r;
}

bool AnimationClip::parse(std::string_view text, std::string_view clipName, AnimationClip& out,
                          std::vector<std::string>& warnings, std::string& error) {
    json doc;
    if (!parseJson(text, doc, error)) return false;
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const auto tracks = doc.find("tracks");
    if (tracks == doc.end() || !tracks->is_array()) {
        error = "\"tracks\" must be an array";
        return false;
    }
    out = AnimationClip{};
    out.name = std::string(clipName);
    const auto warn = [&](const std::string& bone, const std::string& what) {
        warnings.push_back(fmt::format("animation clip '{}', bone '{}': {}", clipName, bone, what));
    };
    if (auto l = doc.find("length"); l != doc.end() && l->is_number()) out.length = l->get<float>();
    if (!finite(out.length) || out.length < 0) out.length = 0;
    if (!(out.length > 0)) warn("", "length is not above zero; the clip holds its first keys");
    if (auto l = doc.find("loop"); l != doc.end() && l->is_boolean()) out.loop = l->get<bool>();

    for (const json& t : *tracks) {
        const auto boneIt = t.is_object() ? t.find("bone") : t.end();
        if (boneIt == t.end() || !boneIt->is_string() || boneIt->get<std::string>().empty()) {
            warn("", "a track without a bone path is ignored");
            continue;
        }
        BoneTrack track;
        track.bone = boneIt->get<std::string>();
        if (auto rs = t.find("rotations"); rs != t.end() && rs->is_array()) {
            for (const json& k : *rs) {
                RotationKey key;
                if (!k.is_object() || !readTime(k, key.time) || !readRotation(k, key.value)) {
                    warn(track.bone, "a rotation key with a bad time or angle is dropped");
                    continue;
                }
                track.rotations.push_back(key);
            }
        }
        if (auto ps = t.find("positions"); ps != t.end() && ps->is_array()) {
            for (const json& k : *ps) {
                PositionKey key;
                const auto v = k.is_object() ? k.find("value") : k.end();
                if (!k.is_object() || !readTime(k, key.time) || v == k.end() || !readVec3(*v, key.value)) {
                    warn(track.bone, "a position key with a bad time or value is dropped");
                    continue;
                }
                track.positions.push_back(key);
            }
        }
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        std::stable_sort(track.rotations.begin(), track.rotations.end(), byTime);
        std::stable_sort(track.positions.begin(), track.positions.end(), byTime);
        // Neighbouring keys on opposite hemispheres would slerp the long way round.
        for (size_t i = 1; i < track.rotations.size(); ++i)
            if (glm::dot(track.rotations[i - 1].value, track.rotations[i].value) < 0)
                track.rotations[i].value = -track.rotations[i].value;
        if (track.rotations.empty() && track.positions.empty()) {
            warn(track.bone, "the track has no usable key and is ignored");
            continue;
        }
        out.tracks.push_back(std::move(track));
    }
    if (out.tracks.empty()) warn("", "the clip has no usable track");
    return true;
}

}  // namespace engine
