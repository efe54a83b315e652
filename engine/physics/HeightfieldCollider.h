#pragma once
// Terrain: a regular grid of heights in the object's local x/z plane, starting at the object's
// origin and extending along +x and +z. Static only.
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class HeightfieldCollider : public Collider {
public:
    ENGINE_TYPE(HeightfieldCollider)
    // `heights` holds samplesX × samplesZ values (m), row by row along x (index = z × samplesX + x);
    // cellSize (m) is the spacing of samples. At least 2 × 2 samples.
    void setHeights(int samplesX, int samplesZ, float cellSize, std::vector<float> heights);
    int samplesX() const { return samplesX_; }
    int samplesZ() const { return samplesZ_; }
    float cellSize() const { return cellSize_; }
    const std::vector<float>& heights() const { return heights_; }
    float heightAt(int x, int z) const { return heights_[static_cast<size_t>(z) * samplesX_ + x]; }

    template <class V> void reflect(V& v) {
        reflectCollider(v);
        v.field("samplesX", samplesX_);
        v.field("samplesZ", samplesZ_);
        v.field("cellSize", cellSize_);
        v.field("heights", heights_);
    }

private:
    int samplesX_ = 0;
    int samplesZ_ = 0;
    float cellSize_ = 1.0f;       // (m)
    std::vector<float> heights_;  // (m)
};

}  // namespace engine
