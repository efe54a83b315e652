// Libraries opened on demand: a typed table filled once, from any thread, and a reason that names
// the library or the function when it cannot be.
#include "engine/core/SharedLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The member types are taken from the real declarations, so a bound pointer is called with the
// right signature.
struct MathApi {
    decltype(&::cos) cos;
    decltype(&::hypot) hypot;
};

// Atomic because the binder runs on whichever thread gets to load the library.
std::atomic<int> binds{0};

// Counts the run before binding, so failed attempts count too.
bool bindMath(engine::SharedLibrary& lib, MathApi& api) {
    ++binds;
    return lib.bind("cos", api.cos) && lib.bind("hypot", api.hypot);
}

// Fails after cos has been filled in, which shows that a half-filled table is not handed out:
// get() must return null.
bool bindMissing(engine::SharedLibrary& lib, MathApi& api) {
    ++binds;
    return lib.bind("cos", api.cos) && lib.bind("no_such_function_here", api.hypot);
}

TEST(SharedLibraryTest, BindsTypedFunctionsOrNamesWhatIsMissing) {
    engine::SharedLibrary m = engine::SharedLibrary::open("libm.so.6");
    ASSERT_TRUE(m.isOpen()) << m.error();
    MathApi api{};
    ASSERT_TRUE(m.bind("hypot", api.hypot));
    EXPECT_DOUBLE_EQ(api.hypot(3, 4), 5);
    EXPECT_FALSE(m.bind("no_such_function_here", api.cos));
    EXPECT_EQ(api.cos, nullptr);
    EXPECT_NE(m.error().find("no_such_function_here"), std::string::npos) << m.error();

    engine::SharedLibrary none = engine::SharedLibrary::open("libnot-installed-anywhere.so.7");
    EXPECT_FALSE(none.isOpen());
    EXPECT_NE(none.error().find("libnot-installed-anywhere.so.7"), std::string::npos) << none.error();
    EXPECT_FALSE(none.bind("cos", api.cos)) << "a library that did not open binds nothing";
}

// Eight threads call get() on one fresh loader. All must see the same pointer, null when loading
// failed, and the binder must not run a second time.
TEST(SharedLibraryTest, ALazyLibraryLoadsOnceForEveryThreadAndKeepsItsFailure) {
    struct Case {
        const char* soname;
        engine::LazyLibrary<MathApi>::Binder binder;
        bool loads;
        int binds;  // the binder runs once, and only on a library that opened
        const char* reason;
    };
    const Case cases[] = {
        {"libm.so.6", &bindMath, true, 1, ""},
        {"libm.so.6", &bindMissing, false, 1, "no_such_function_here"},
        {"libnot-installed-anywhere.so.7", &bindMath, false, 0, "libnot-installed-anywhere.so.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        binds = 0;
        engine::LazyLibrary<MathApi> lib(c.soname, c.binder);
        // Sized up front, so each thread writes to its own element and the references to them stay
        // valid.
        std::vector<const MathApi*> seen(8);
        std::vector<std::thread> threads;
        for (auto& s : seen) threads.emplace_back([&lib, &s] { s = lib.get(); });
        // Joining first makes the plain pointers and the count complete before they are read.
        for (auto& t : threads) t.join();
        EXPECT_EQ(binds.load(), c.binds);
        for (const MathApi* s : seen) EXPECT_EQ(s, lib.get());
        EXPECT_EQ(lib.get() != nullptr, c.loads);
        if (c.loads) EXPECT_DOUBLE_EQ(lib.get()->cos(0), 1);
        else EXPECT_NE(lib.error().find(c.reason), std::string::npos) << lib.error();
    }
}

// The same name gives the same loader object, so its users share one table; another name gets its
// own loader, and the failure there leaves the first one working.
TEST(SharedLibraryTest, OneLoaderPerLibraryName) {
    auto& a = engine::lazyLibrary<MathApi>("libm.so.6", &bindMath);
    auto& b = engine::lazyLibrary<MathApi>("libm.so.6", &bindMath);
    auto& other = engine::lazyLibrary<MathApi>("libnot-installed-anywhere.so.7", &bindMath);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &other);
    EXPECT_NE(a.get(), nullptr);
    EXPECT_EQ(other.get(), nullptr);
}

}  // namespace
