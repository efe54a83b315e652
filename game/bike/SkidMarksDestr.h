#pragma once
// On each skid-mark copy: fades its own material by `alphaFade` every frame and, after
// `destoryThisTime` seconds of scaled time, retires the copy. A copy that came from a bike's
// pool goes back to it (its renderer and this component switched off, ready to be laid again);
// any other copy is destroyed.
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

namespace game {

class BikeSkid;

class SkidMarksDestr : public engine::Behaviour {
public:
    ENGINE_TYPE(SkidMarksDestr)

    int destoryThisTime = 3;   // (s) lifetime of the copy
    float alphaFade = 0.001f;  // alpha removed per frame

private:
    engine::Color color{0, 0, 0, 1};            // carried, not used
    engine::Ref<engine::MeshRenderer> skidMat;  // the copy's own renderer; its material is per copy

public:
    template <class V> void reflect(V& v) {
        v.field("destoryThisTime", destoryThisTime);
        v.field("alphaFade", alphaFade);
    }

    void start() override;
    void update() override;

    // The pool's side: who to return to, and a fresh life for a copy laid again.
    void setPool(BikeSkid* owner) { pool_ = owner; }
    void relay();
    float age() const { return age_; }  // (s) scaled time since it was laid
    bool onGround() const { return isActiveAndEnabled(); }
    engine::MeshRenderer* material() const { return skidMat.get(); }

private:
    void takeMaterial();
    void retire();

    engine::Ref<BikeSkid> pool_;
    float startAlpha_ = 1;
    float age_ = 0;
    bool hasMaterial_ = false;
};

}  // namespace game
