/*
 * Keeps the draw-list source and the id-to-texture table in function-local statics, built on first
 * use, so other files' static initialisers may already call in.
 */
#include "engine/render/UiDrawList.h"

#include <unordered_map>

namespace engine {
namespace {
UiDrawSource& source() {
    static UiDrawSource s;
    return s;
}
std::unordered_map<uint32_t, UiTexture*>& textures() {
    static std::unordered_map<uint32_t, UiTexture*> t;
    return t;
}
}  // namespace

void setUiDrawSource(UiDrawSource s) { source() = std::move(s); }
const UiDrawSource& uiDrawSource() { return source(); }

void registerUiTexture(uint32_t id, UiTexture* texture) {
    if (id == 0) return;
    if (texture) textures()[id] = texture;
    else textures().erase(id);
}
void unregisterUiTexture(uint32_t id) { textures().erase(id); }
const UiTexture* uiTexture(uint32_t id) {
    auto it = textures().find(id);
    if (it == textures().end()) return nullptr;
    // Pixels still owed are filled through the table's non-const pointer, before the caller gets
    // its read-only view.
    it->second->paintNow();
    return it->second;
}

}  // namespace engine
