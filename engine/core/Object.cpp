/*
 * Gives each Object a slot in one shared table when it is constructed and takes the slot back when
 * it is destroyed, reusing the last freed slot first.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

using Slot = detail::ObjectSlot;

// Slot 0 is reserved so that a zero id is never valid.
struct Table {
    std::vector<Slot> slots{1};
    std::vector<uint32_t> free;
    size_t live = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

Object::Object() {
    Table& t = table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
        // Growth may move the array, so the copies that resolve() reads are refreshed here.
        detail::objectSlots = t.slots.data();
        detail::objectSlotCount = static_cast<uint32_t>(t.slots.size());
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    // Old ids now miss: {5, 1} no longer matches slot 5 at generation 2.
    ++s.generation;
    t.free.push_back(id_.index);
    --t.live;
}

size_t Object::liveCount() { return table().live; }

}  // namespace engine
