/*
 * Keeps a table of checks by component type name and runs them over components that have been
 * built. Each component with a check gets its own short-lived AuthoringReport, whose errors go
 * straight into the caller's list. Nothing is returned: a caller learns of a failure by comparing
 * the list's size before and after.
 */
#include "engine/core/AuthoringCheck.h"

#include <algorithm>
#include <map>

#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Created on first use, so a check may be registered during static initialization. The transparent
// std::less<> lets find() take a string_view without building a string.
std::map<std::string, AuthoringCheck, std::less<>>& checks() {
    static std::map<std::string, AuthoringCheck, std::less<>> all;
    return all;
}

// "Levels.0.FinishPoint" -> "/Levels/0/FinishPoint"
std::string pointerOf(std::string_view field) {
    std::string out;
    size_t start = 0;
    // The <= lets the last part through: for "A.B" the parts start at 0 and 2, then start becomes
    // 4, past the size of 3. An empty field would still give "/", which is why error() tests for
    // it first.
    while (start <= field.size()) {
        const size_t dot = std::min(field.find('.', start), field.size());
        out += "/";
        // JSON Pointer reserves both characters, so a part "a/b" becomes "a~1b" and is not read as
        // two steps.
        for (char c : field.substr(start, dot - start)) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        start = dot + 1;
    }
    return out;
}

}  // namespace

void AuthoringReport::error(std::string_view field, std::string message) {
    std::string location = location_;
    if (!field.empty()) {
        location += "/fields" + pointerOf(field);
        message = std::string(field) + ": " + message;
    }
    errors_.push_back({file_, std::move(location), component_.object().path(), std::move(message)});
}

bool AuthoringReport::leftOut(const void* field) const {
    // Matched by address, so a check must pass the address of the component's own reference field,
    // not of a copy or of the object it points to. Without a list the answer is false.
    return leftOut_ && std::find(leftOut_->begin(), leftOut_->end(), field) != leftOut_->end();
}

void addAuthoringCheck(std::string_view typeName, AuthoringCheck check) {
    auto it = checks().find(typeName);
    if (it == checks().end()) checks().emplace(std::string(typeName), std::move(check));
    else it->second = std::move(check);
}

bool hasAuthoringCheck(std::string_view typeName) { return checks().find(typeName) != checks().end(); }

void runAuthoringChecks(const Scene& scene, const std::vector<ComponentSite>& sites, bool wholeScene,
                        std::vector<ContentError>& errors, const std::vector<const void*>* leftOut) {
    for (const ComponentSite& site : sites) {
        const Component* c = site.component.get();
        if (!c) continue;
        auto it = checks().find(std::string_view(c->typeName()));
        if (it == checks().end()) continue;
        // The report refers to the site and the error list without owning them; a check must not
        // keep it after returning.
        AuthoringReport report(scene, wholeScene, *c, site.file, site.location, errors, leftOut);
        it->second(*c, report);
    }
}

}  // namespace engine
