#pragma once
// A template (prefab) named in content as "prefab:bikes/sport.json". The file is read and checked
// when the referring content loads; instantiate() builds a fresh copy into the active scene.
#include <memory>
#include <string>

#include "engine/math/Math.h"

namespace engine {

class SceneObject;
class Transform;
struct PrefabData;  // the parsed, validated file (PrefabLoader.cpp)

class PrefabRef {
public:
    PrefabRef() = default;
    // Loads and validates the file now; an invalid one leaves the reference empty and logs an error.
    static PrefabRef load(std::string_view path);

    const std::string& path() const { return path_; }  // relative to content/, "bikes/sport.json"
    bool valid() const { return data_ != nullptr; }
    explicit operator bool() const { return valid(); }
    const std::string& rootName() const;

    // Builds a copy into the active scene and makes it live (awake / onEnable run before this
    // returns); the root is named "<root name>(Clone)". Null (and an error logged) when empty.
    SceneObject* instantiate(Transform* parent = nullptr) const;
    SceneObject* instantiate(const Vec3& position, const Quat& rotation, Transform* parent = nullptr) const;

    bool operator==(const PrefabRef& o) const { return path_ == o.path_; }

private:
    friend struct PrefabAccess;
    std::string path_;
    std::shared_ptr<const PrefabData> data_;
};

}  // namespace engine
