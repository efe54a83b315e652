/*
 * Checks the order in which findContentDir picks a content folder, by adding candidates from the
 * weakest to the strongest in a temporary tree.
 */
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDataDir.h"

namespace {

namespace fs = std::filesystem;

// Writes the least these tests need for a folder to count as content: a scenes folder with an
// index.
void makeContent(const fs::path& dir) {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "index.json") << "[]";
}

TEST(ContentLookUpTest, NextToTheProgramThenItsPrefixThenTheEnvironment) {
    testsupport::TempDataDir root;
    const fs::path bin = root.path() / "prefix" / "bin";
    fs::create_directories(bin);
    const fs::path env = root.path() / "elsewhere";
    makeContent(env);
    ::setenv("MOTOSTUNT_CONTENT_DIR", env.c_str(), 1);

    EXPECT_EQ(engine::findContentDir(bin), env) << "nothing installed: the environment";
    // The weaker candidates stay in place, so each new result proves precedence and not mere
    // presence.
    makeContent(root.path() / "prefix" / "share" / "motostunt");
    EXPECT_EQ(engine::findContentDir(bin), root.path() / "prefix" / "share" / "motostunt");
    makeContent(bin / "content");
    EXPECT_EQ(engine::findContentDir(bin), bin / "content");

    fs::create_directories(root.path() / "empty" / "content");  // a folder without scenes does not count
    ::unsetenv("MOTOSTUNT_CONTENT_DIR");
    EXPECT_NE(engine::findContentDir(root.path() / "empty"), root.path() / "empty" / "content");
}

}  // namespace
