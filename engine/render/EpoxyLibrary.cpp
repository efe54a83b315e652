#include "engine/render/EpoxyLibrary.h"

#include <cstring>
#include <mutex>

#include "engine/core/SharedLibrary.h"

// epoxy's header declares one function pointer per GL entry point, defined in the library. Without
// the library linked they are defined here instead (an empty EPOXY_PUBLIC turns the header's
// declarations into definitions, null until openEpoxy), so code that includes <epoxy/gl.h> and
// calls glClear() builds as it did with the library linked.
#define EPOXY_PUBLIC
#include <epoxy/gl.h>

namespace engine {
namespace {

constexpr const char* kEpoxyLibrary = "libepoxy.so.0";

struct EpoxyApi {
    decltype(&::epoxy_has_gl_extension) hasGlExtension = nullptr;
    decltype(&::epoxy_is_desktop_gl) isDesktopGl = nullptr;
    decltype(&::epoxy_gl_version) glVersion = nullptr;
};

EpoxyApi& api() {
    static EpoxyApi a;
    return a;
}

// Our pointer takes the value epoxy's own holds: its dispatch stub, which resolves the function
// for the current context on the first call. A name this libepoxy lacks stays null, as it was
// unusable with the library linked too.
void copyPointer(SharedLibrary& library, const char* name, void* ours, size_t size) {
    void* theirs = nullptr;  // the address of epoxy's pointer variable
    if (library.bind(name, theirs)) std::memcpy(ours, theirs, size);
}

bool bindAll(std::string& error) {
    SharedLibrary library = SharedLibrary::open(kEpoxyLibrary);
    EpoxyApi& a = api();
    if (!library.isOpen() || !library.bind("epoxy_has_gl_extension", a.hasGlExtension) ||
        !library.bind("epoxy_is_desktop_gl", a.isDesktopGl) || !library.bind("epoxy_gl_version", a.glVersion)) {
        error = library.error();
        return false;
    }
    // Every GL function pointer of the header, one line each, written by CMake from that header.
#define MOTOSTUNT_EPOXY_POINTER(name) copyPointer(library, #name, &name, sizeof(name));
#include "EpoxyPointers.inc"
#undef MOTOSTUNT_EPOXY_POINTER
    return true;
}

}  // namespace

bool openEpoxy(std::string& error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] { ok = bindAll(why); });
    if (!ok) error = why;
    return ok;
}

}  // namespace engine

extern "C" bool epoxy_has_gl_extension(const char* extension) {
    return engine::api().hasGlExtension && engine::api().hasGlExtension(extension);
}
extern "C" bool epoxy_is_desktop_gl(void) { return engine::api().isDesktopGl && engine::api().isDesktopGl(); }
extern "C" int epoxy_gl_version(void) { return engine::api().glVersion ? engine::api().glVersion() : 0; }
