/*
 * Turns the JSON text of a controller into an AnimatorController, loading the clips it names on
 * the way. The parameters are read first, because the blend axes of the layers are stored as
 * indices into them; the layers follow, then the avatar. A document without usable layers ends the
 * parse with an error, while smaller problems become warnings or quiet defaults and the rest is
 * still read.
 */
#include "engine/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/JsonParse.h"

#include "engine/core/Assets.h"

namespace engine {

namespace {

using json = nlohmann::json;

// The length must match exactly, and 1e300 is refused as well: it is a valid JSON number but
// infinite as a float.
bool readVec(const json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// A missing key and a value of another type give the same empty string, so callers cannot tell
// them apart.
std::string stringOr(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

int AnimatorController::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::parse(std::string_view text, std::string_view ctrlName, AnimatorController& out,
                               std::vector<std::string>& warnings, std::string& error) {
    json doc;
    if (!parseJson(text, doc, error)) return false;
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Reset only once the text is known to be a JSON object; until then the caller's controller
    // keeps its old content.
    out = AnimatorController{};
    out.name = std::string(ctrlName);
    const auto warn = [&](const std::string& what) {
        warnings.push_back(fmt::format("animator controller '{}': {}", ctrlName, what));
    };

    // nlohmann's default object keeps its keys sorted, so indices follow the alphabet and not the
    // file: "moveAlong" written before "lean" still gives lean 0 and moveAlong 1.
    if (auto ps = doc.find("parameters"); ps != doc.end() && ps->is_object()) {
        for (auto it = ps->begin(); it != ps->end(); ++it) {
            float v = it->is_number() ? it->get<float>() : 0.0f;
            if (!std::isfinite(v)) v = 0;
            out.parameters.push_back({it.key(), v});
        }
    }

    const auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array() || layers->empty()) {
        error = "\"layers\" must be a non-empty array";
        return false;
    }
    // One layer that is not an object fails the whole document; a layer with a bad motion is kept,
    // so layer indices still match the file.
    for (const json& l : *layers) {
        if (!l.is_object()) {
            error = "a layer must be an object";
            return false;
        }
        AnimatorLayer layer;
        layer.name = stringOr(l, "name");
        if (auto w = l.find("weight"); w != l.end() && w->is_number())
            layer.defaultWeight = math::clamp01(w->get<float>());
        if (!std::isfinite(layer.defaultWeight)) layer.defaultWeight = 0;
        layer.blending = stringOr(l, "blending") == "additive" ? LayerBlending::Additive : LayerBlending::Override;
        if (auto ik = l.find("ikPass"); ik != l.end() && ik->is_boolean()) layer.ikPass = ik->get<bool>();
        if (auto m = l.find("mask"); m != l.end() && m->is_array())
            for (const json& p : *m)
                if (p.is_string()) layer.mask.push_back(p.get<std::string>());

        const auto m = l.find("motion");
        if (m == l.end() || !m->is_object()) {
            warn(fmt::format("layer '{}' has no motion and plays nothing", layer.name));
        } else {
            // The reference is stored before loading so that the warning can name it. False tells
            // the caller to drop the child, so every child that is kept has a clip.
            auto loadChild = [&](const json& c, BlendChild& child) {
                child.clipRef = stringOr(c, "clip");
                std::string e;
                child.clip = Assets::load<AnimationClip>(child.clipRef, &e);
                if (!child.clip)
                    warn(fmt::format("layer '{}': clip '{}' does not load ({})", layer.name, child.clipRef, e));
                return child.clip != nullptr;
            };
            // Gives -1, the unset index, for an unknown name or a value that is not a string;
            // dump() lets the warning show whatever was written there.
            auto axis = [&](const json& j) {
                const int i = j.is_string() ? out.parameterIndex(j.get<std::string>()) : -1;
                if (i < 0) warn(fmt::format("layer '{}': blend parameter {} is not declared", layer.name, j.dump()));
                return i;
            };
            // When several keys are present, clip wins over blend1d and blend1d over blend2d. The
            // kind stays Clip here, so a children array beside a clip is not read.
            if (m->contains("clip")) {
                BlendChild child;
                if (loadChild(*m, child)) layer.motion.children.push_back(std::move(child));
            } else if (auto b1 = m->find("blend1d"); b1 != m->end()) {
                layer.motion.kind = Motion::Kind::Blend1D;
                layer.motion.paramX = axis(*b1);
            } else if (auto b2 = m->find("blend2d"); b2 != m->end()) {
                layer.motion.kind = Motion::Kind::Blend2D;
                if (b2->is_array() && b2->size() == 2) {
                    layer.motion.paramX = axis((*b2)[0]);
                    layer.motion.paramY = axis((*b2)[1]);
                } else {
                    warn(fmt::format("layer '{}': \"blend2d\" names two parameters", layer.name));
                }
            } else {
                warn(fmt::format("layer '{}': the motion is neither a clip nor a blend tree", layer.name));
            }
            if (layer.motion.kind != Motion::Kind::Clip) {
                if (auto cs = m->find("children"); cs != m->end() && cs->is_array()) {
                    for (const json& c : *cs) {
                        if (!c.is_object()) continue;
                        BlendChild child;
                        if (auto t = c.find("threshold"); t != c.end() && t->is_number())
                            child.threshold = t->get<float>();
                        if (auto p = c.find("position"); p != c.end()) readVec(*p, &child.position.x, 2);
                        if (!std::isfinite(child.threshold)) child.threshold = 0;
                        if (loadChild(c, child)) layer.motion.children.push_back(std::move(child));
                    }
                }
                // Ascending thresholds put neighbours on the axis next to each other: 1, -1, 0
                // becomes -1, 0, 1. The stable sort keeps children with equal thresholds in file
                // order.
                if (layer.motion.kind == Motion::Kind::Blend1D)
                    std::stable_sort(
                        layer.motion.children.begin(), layer.motion.children.end(),
                        [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
            }
        }
        out.layers.push_back(std::move(layer));
    }

    if (auto av = doc.find("avatar"); av != doc.end() && av->is_object()) {
        // Same order as AvatarIKGoal, since g indexes both this table and out.limbs.
        static const char* kGoalKeys[kIKGoalCount] = {"leftFoot", "rightFoot", "leftHand", "rightHand"};
        for (int g = 0; g < kIKGoalCount; ++g) {
            const auto limb = av->find(kGoalKeys[g]);
            if (limb == av->end() || !limb->is_object()) continue;
            AvatarLimb& L = out.limbs[g];
            L.upper = stringOr(*limb, "upper");
            L.lower = stringOr(*limb, "lower");
            L.end = stringOr(*limb, "end");
            if (auto p = limb->find("pole"); p != limb->end() && !readVec(*p, &L.pole.x, 3))
                warn(fmt::format("avatar limb '{}': \"pole\" must be three numbers", kGoalKeys[g]));
        }
        out.head = stringOr(*av, "head");
        if (auto f = av->find("headForward"); f != av->end() && !readVec(*f, &out.headForward.x, 3))
            warn("avatar: \"headForward\" must be three numbers");
        // A zero vector has no direction and normalising it would divide by zero, so it falls back
        // to +z. Otherwise only the direction counts: [0, 0, 2] becomes [0, 0, 1].
        if (glm::length(out.headForward) < 1e-6f) out.headForward = Vec3(0, 0, 1);
        out.headForward = glm::normalize(out.headForward);
    }
    return true;
}

}  // namespace engine
