#pragma once
// Described values to and from JSON: content files, scenario values, `inspect`.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ContentLoader.h"
#include "engine/core/Reflect.h"

namespace engine {

class SceneObject;

// Receives what reading a value needs from its surroundings. The default resolves references at
// once among the running app's objects (scenarios); content loaders defer them until the whole
// scene or template is built.
class JsonReader {
public:
    virtual ~JsonReader() = default;
    // `path` is "/A/B" or "/A/B#Type"; false and a reason when it cannot be used.
    virtual bool reference(Value field, const std::string& path, const std::string& location, std::string& error);
    virtual void fail(const std::string& location, std::string message) {
        errors.push_back({location, std::move(message)});
    }
    // Something the content can do without (a missing sound): logged, and reading goes on.
    virtual void warn(const std::string& location, const std::string& message);
    // Called after a record was read (content loaders check event bindings here).
    virtual void onRecord(Value /*record*/, const std::string& /*location*/) {}
    // The template a field names; loadPrefabRef unless the reader knows better (a game run's).
    virtual PrefabRef prefab(const std::string& relative, std::vector<ContentError>& errors);

    struct Error {
        std::string location;  // JSON pointer into the file: "/objects/0/components/1/fields/speed"
        std::string message;
    };
    std::vector<Error> errors;
};

// Reads `j` into `dst`; errors go to the reader with their JSON location. False on any error.
bool readJson(Value dst, const nlohmann::json& j, JsonReader& reader, const std::string& location);
nlohmann::json toJson(Value v);

// "/A/B" for an object, "/A/B#Type" for a component, null for none.
std::string describeObject(const Object* o);
// Finds "/A/B" or "/A/B#Type" below the given roots (a leading "/" is required); `typeName` of a
// component may be empty (the first component the field accepts).
Object* resolveReference(const std::vector<SceneObject*>& roots, std::string_view path, const TypeInfo& fieldType,
                         std::string& error);

// Splits "prefix:rest" and checks that `rest` stays inside content/ ("a/../b" is fine, "../x" and
// "/etc/x" are not). False and a reason otherwise.
bool contentRelative(std::string_view ref, std::string_view prefix, std::string& relative, std::string& error);

// Reads a whole content file as JSON; a parse error names the line and column.
bool readContentJson(const std::string& relative, nlohmann::json& out, std::string& error);

// JSON pointer segment escaping ("a/b" -> "a~1b").
std::string jsonPointerPart(std::string_view key);

}  // namespace engine
