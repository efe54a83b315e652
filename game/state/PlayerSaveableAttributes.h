#pragma once
// Lock state of one garage bike, saved in catalogue order.
#include <string>

namespace game {

struct PlayerSaveableAttributes {
    std::string Name;     // the bike's catalogue name
    bool Locked = false;  // true while the bike is not yet bought

    bool operator==(const PlayerSaveableAttributes&) const = default;

    template <class V> void reflect(V& v) {
        v.field("Name", Name);
        v.field("Locked", Locked);
    }
};

}  // namespace game
