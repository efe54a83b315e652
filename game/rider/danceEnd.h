#pragma once
// Dresses the end-of-level celebration rider for the bike the player chose: shows that bike's
// showcase copy and gives the rider that bike's suit colour.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

namespace game {

class danceEnd : public engine::Behaviour {
public:
    ENGINE_TYPE(danceEnd)

    std::vector<engine::Ref<engine::SceneObject>> bikes;  // one showcase bike per bike index
    std::vector<engine::Color> materials;                 // one suit colour per bike index
    engine::Ref<engine::MeshRenderer> meshRenderer;       // the celebration rider's suit

    void onEnable() override { activeBike(); }
    void activeBike();

    template <class V> void reflect(V& v) {
        v.field("bikes", bikes);
        v.field("materials", materials);
        v.field("meshRenderer", meshRenderer);
        v.method("activeBike", &danceEnd::activeBike);
    }
};

}  // namespace game
