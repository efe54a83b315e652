#pragma once
// Libraries opened when a feature first needs them instead of linked into the program. Every
// library linked is loaded, mapped and relocated before main() runs, and makes every symbol
// look-up of every other library longer: a scenario run that never fetches a configuration, posts
// a notification or opens a sound device must not pay for libcurl, libnotify or OpenAL and the
// dozens of libraries they bring. Their headers stay the interface: a table of typed function
// pointers (`decltype(&curl_easy_init)`) filled from the library replaces the linked calls.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens `soname` ("libcurl.so.4": the run-time name, which the -dev package is not needed for)
    // with every symbol bound at once and kept local, so that nothing the library defines can
    // stand in for a symbol of the program or of another library. Never closed: libraries such as
    // glib and curl leave threads and exit handlers behind that must not outlive their code.
    static SharedLibrary open(const char* soname);

    bool isOpen() const { return handle_ != nullptr; }
    // Why open() or the last bind() failed: the loader's own text, or the function missing.
    const std::string& error() const { return error_; }

    // Points `fn` at the library's function `name`; false (and error()) when it has none.
    template <class F> bool bind(const char* name, F*& fn) {
        void* found = find(name);
        // POSIX guarantees that a function's address survives the trip through void*.
        fn = reinterpret_cast<F*>(found);
        return found != nullptr;
    }

private:
    void* find(const char* name);
    void* handle_ = nullptr;
    std::string soname_;
    std::string error_;
};

// A table of a library's functions, filled the first time get() is called, from any thread; later
// calls return the same table, or null for the same reason. `Binder` binds every entry and returns
// false at the first it cannot.
template <class Table> class LazyLibrary {
public:
    using Binder = bool (*)(SharedLibrary&, Table&);
    LazyLibrary(const char* soname, Binder binder) : soname_(soname), binder_(binder) {}

    const Table* get() {
        std::call_once(once_, [this] {
            SharedLibrary library = SharedLibrary::open(soname_);
            ok_ = library.isOpen() && binder_(library, table_);
            if (!ok_) error_ = library.error();
        });
        return ok_ ? &table_ : nullptr;
    }
    // After get() returned null: "libcurl.so.4: cannot open shared object file: ...".
    const std::string& error() const { return error_; }
    const char* soname() const { return soname_; }

private:
    const char* soname_;
    Binder binder_;
    std::once_flag once_;
    bool ok_ = false;
    Table table_{};
    std::string error_;
};

// The process's one loader of `soname` for this table, made by the first call. Tests name a library
// that is not there to see a feature without it.
template <class Table>
LazyLibrary<Table>& lazyLibrary(const std::string& soname, typename LazyLibrary<Table>::Binder binder) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<LazyLibrary<Table>>> loaders;
    std::lock_guard lock(mutex);
    auto [it, added] = loaders.try_emplace(soname);
    if (added) it->second = std::make_unique<LazyLibrary<Table>>(it->first.c_str(), binder);
    return *it->second;
}

}  // namespace engine
