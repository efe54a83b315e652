#include "engine/anim/AnimationClip.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <optional>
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

// A clip's rules are read off one of two trees: simdjson's, read straight from the text (the
// usual case), or nlohmann's document when the text needs parseJson's verdict (anything simdjson
// refuses, or a limit it may cross). Each tree is a small adapter; the rules below are written
// once. A repeated key takes its last value in both, as nlohmann's parser has it.
struct NlohmannTree {
    using Node = const json*;
    static bool isObject(Node n) { return n->is_object(); }
    static bool isArray(Node n) { return n->is_array(); }
    static bool isNumber(Node n) { return n->is_number(); }
    static bool isString(Node n) { return n->is_string(); }
    static bool isBool(Node n) { return n->is_boolean(); }
    static float toFloat(Node n) { return n->get<float>(); }
    static std::string_view text(Node n) { return n->get_ref<const std::string&>(); }
    static bool toBool(Node n) { return n->get<bool>(); }
    static size_t size(Node n) { return n->size(); }
    static Node at(Node n, size_t i) { return &(*n)[i]; }
    template <class F> static void each(Node n, F f) {
        for (const json& item : *n) f(&item);
    }
    static std::optional<Node> member(Node n, std::string_view key) {
        const auto it = n->find(key);
        if (it == n->end()) return std::nullopt;
        return &*it;
    }
};

struct SimdTree {
    using Node = simdjson::dom::element;
    using Type = simdjson::dom::element_type;
    static bool isObject(Node n) { return n.type() == Type::OBJECT; }
    static bool isArray(Node n) { return n.type() == Type::ARRAY; }
    static bool isNumber(Node n) {
        const Type t = n.type();
        return t == Type::INT64 || t == Type::UINT64 || t == Type::DOUBLE;
    }
    static bool isString(Node n) { return n.type() == Type::STRING; }
    static bool isBool(Node n) { return n.type() == Type::BOOL; }
    // As nlohmann converts its own number kinds to float.
    static float toFloat(Node n) {
        switch (n.type()) {
            case Type::INT64: return static_cast<float>(n.get_int64().value_unsafe());
            case Type::UINT64: return static_cast<float>(n.get_uint64().value_unsafe());
            default: return static_cast<float>(n.get_double().value_unsafe());
        }
    }
    static std::string_view text(Node n) { return n.get_string().value_unsafe(); }
    static bool toBool(Node n) { return n.get_bool().value_unsafe(); }
    static size_t size(Node n) {
        const simdjson::dom::array items = n.get_array().value_unsafe();
        return items.size();
    }
    // Walks the array to element i: for the fixed few of a vector only; lists go through each().
    static Node at(Node n, size_t i) {
        const simdjson::dom::array items = n.get_array().value_unsafe();
        return items.at(i).value_unsafe();
    }
    template <class F> static void each(Node n, F f) {
        const simdjson::dom::array items = n.get_array().value_unsafe();
        for (simdjson::dom::element item : items) f(item);
    }
    static std::optional<Node> member(Node n, std::string_view key) {
        const simdjson::dom::object members = n.get_object().value_unsafe();
        std::optional<Node> found;
        for (simdjson::dom::key_value_pair m : members)
            if (m.key == key) found = m.value;
        return found;
    }
};

// Whether parseJson would take the document as it stands: its depth, member counts and string
// sizes within the limits (repeated keys counted as members, so a document on the edge goes to
// parseJson, which decides).
bool withinLimits(simdjson::dom::element e, const JsonLimits& limits, int depth = 0) {
    using Type = simdjson::dom::element_type;
    switch (e.type()) {
        case Type::ARRAY: {
            const simdjson::dom::array items = e.get_array().value_unsafe();
            if (depth >= limits.maxDepth || items.size() > limits.maxItems) return false;
            for (simdjson::dom::element item : items)
                if (!withinLimits(item, limits, depth + 1)) return false;
            return true;
        }
        case Type::OBJECT: {
            const simdjson::dom::object members = e.get_object().value_unsafe();
            if (depth >= limits.maxDepth || members.size() > limits.maxItems) return false;
            for (simdjson::dom::key_value_pair m : members)
                if (m.key.size() > limits.maxStringBytes || !withinLimits(m.value, limits, depth + 1)) return false;
            return true;
        }
        case Type::STRING: return e.get_string().value_unsafe().size() <= limits.maxStringBytes;
        default: return true;
    }
}

template <class T> bool readVec3(typename T::Node j, Vec3& out) {
    if (!T::isArray(j) || T::size(j) != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        const auto c = T::at(j, i);
        if (!T::isNumber(c)) return false;
        out[static_cast<int>(i)] = T::toFloat(c);
        if (!finite(out[static_cast<int>(i)])) return false;
    }
    return true;
}

// "euler": [x, y, z] degrees, or "quat": [x, y, z, w] (normalised here; a zero one is bad).
template <class T> bool readRotation(typename T::Node k, Quat& out) {
    if (const auto e = T::member(k, "euler")) {
        Vec3 v;
        if (!readVec3<T>(*e, v)) return false;
        out = math::fromEuler(v);
        return true;
    }
    const auto q = T::member(k, "quat");
    if (!q || !T::isArray(*q) || T::size(*q) != 4) return false;
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        const auto v = T::at(*q, i);
        if (!T::isNumber(v)) return false;
        c[i] = T::toFloat(v);
        if (!finite(c[i])) return false;
    }
    const Quat r(c[3], c[0], c[1], c[2]);
    const float len = std::sqrt(glm::dot(r, r));
    if (!(len > 1e-6f)) return false;
    out = r / len;
    return true;
}

// A key's time, or false when it is missing, not a number or negative.
template <class T> bool readTime(typename T::Node k, float& t) {
    const auto it = T::member(k, "time");
    if (!it || !T::isNumber(*it)) return false;
    t = T::toFloat(*it);
    return finite(t) && t >= 0;
}

template <class T>
bool readClip(typename T::Node doc, std::string_view clipName, AnimationClip& out, std::vector<std::string>& warnings,
              std::string& error) {
    if (!T::isObject(doc)) {
        error = "not a JSON object";
        return false;
    }
    const auto tracks = T::member(doc, "tracks");
    if (!tracks || !T::isArray(*tracks)) {
        error = "\"tracks\" must be an array";
        return false;
    }
    out = AnimationClip{};
    out.name = std::string(clipName);
    const auto warn = [&](const std::string& bone, const std::string& what) {
        warnings.push_back(fmt::format("animation clip '{}', bone '{}': {}", clipName, bone, what));
    };
    if (const auto l = T::member(doc, "length"); l && T::isNumber(*l)) out.length = T::toFloat(*l);
    if (!finite(out.length) || out.length < 0) out.length = 0;
    if (!(out.length > 0)) warn("", "length is not above zero; the clip holds its first keys");
    if (const auto l = T::member(doc, "loop"); l && T::isBool(*l)) out.loop = T::toBool(*l);

    T::each(*tracks, [&](typename T::Node t) {
        const auto bone = T::isObject(t) ? T::member(t, "bone") : std::nullopt;
        if (!bone || !T::isString(*bone) || T::text(*bone).empty()) {
            warn("", "a track without a bone path is ignored");
            return;
        }
        BoneTrack track;
        track.bone = std::string(T::text(*bone));
        if (const auto rs = T::member(t, "rotations"); rs && T::isArray(*rs)) {
            T::each(*rs, [&](typename T::Node k) {
                RotationKey key;
                if (!T::isObject(k) || !readTime<T>(k, key.time) || !readRotation<T>(k, key.value)) {
                    warn(track.bone, "a rotation key with a bad time or angle is dropped");
                    return;
                }
                track.rotations.push_back(key);
            });
        }
        if (const auto ps = T::member(t, "positions"); ps && T::isArray(*ps)) {
            T::each(*ps, [&](typename T::Node k) {
                PositionKey key;
                const auto v = T::isObject(k) ? T::member(k, "value") : std::nullopt;
                if (!T::isObject(k) || !readTime<T>(k, key.time) || !v || !readVec3<T>(*v, key.value)) {
                    warn(track.bone, "a position key with a bad time or value is dropped");
                    return;
                }
                track.positions.push_back(key);
            });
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
            return;
        }
        out.tracks.push_back(std::move(track));
    });
    if (out.tracks.empty()) warn("", "the clip has no usable track");
    return true;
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
    // A clip is an array of small objects per bone: as a document it was a dozen allocations a
    // key. One parser per thread keeps its buffers from one clip to the next.
    thread_local simdjson::dom::parser parser;
    const JsonLimits limits;
    simdjson::dom::element root;
    if (text.size() <= limits.maxBytes && parser.parse(text.data(), text.size(), true).get(root) == simdjson::SUCCESS &&
        withinLimits(root, limits))
        return readClip<SimdTree>(root, clipName, out, warnings, error);
    json doc;
    if (!parseJson(text, doc, error)) return false;
    return readClip<NlohmannTree>(&doc, clipName, out, warnings, error);
}

}  // namespace engine
