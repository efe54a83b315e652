#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

SharedLibrary SharedLibrary::open(const char* soname) {
    SharedLibrary library;
    library.soname_ = soname;
    dlerror();
    library.handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle_) {
        const char* why = dlerror();
        library.error_ = why ? why : std::string(soname) + ": cannot be opened";
    }
    return library;
}

void* SharedLibrary::find(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    // Searches the library and, in load order, the libraries it depends on (glib's g_object_unref
    // through libnotify's handle).
    void* found = dlsym(handle_, name);
    if (!found) error_ = soname_ + " has no function " + name;
    return found;
}

}  // namespace engine
