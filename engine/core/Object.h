#pragma once
// Identity for everything the engine hands out: scene objects and components.
// Objects held across frames (by sequences, physics user pointers, UI) are held through
// generation-checked handles, so a destroyed target reads back as null instead of dangling.
#include <cstddef>
#include <cstdint>

namespace engine {

struct ObjectId {
    uint32_t index = 0;       // slot in the object table; 0 is never used
    uint32_t generation = 0;  // bumped every time the slot is freed
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object;

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// The object table's slots as Object.cpp keeps them, read inline by resolve(): references are
// followed a few hundred times a frame. Constant-initialised, so safe before any static runs.
inline ObjectSlot* objectSlots = nullptr;
inline uint32_t objectSlotCount = 0;
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }

    // The live object behind an id, or null once it was destroyed (slot reused or freed).
    static Object* resolve(ObjectId id) {
        if (id.index == 0 || id.index >= detail::objectSlotCount) return nullptr;
        const detail::ObjectSlot& s = detail::objectSlots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    // Number of live objects; tests use it to find leaks.
    static size_t liveCount();

private:
    ObjectId id_;
};

// A weak, generation-checked reference. Never dangles: get() is null once the target is gone.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? target->id() : ObjectId{}) {}

    T* get() const { return id_ ? static_cast<T*>(Object::resolve(id_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }

private:
    ObjectId id_;
};

}  // namespace engine
