// Every test ends with the runtime's global state put back (engine/core/GlobalState.h), so no test
// depends on what ran before it. Fixtures set what they need and leave the clean-up to this.
#include <gtest/gtest.h>

#include "engine/core/ContentLoader.h"
#include "engine/core/DataFolder.h"
#include "engine/core/GlobalState.h"
#include "engine/core/Paths.h"
#include "game/Game.h"
#include "tests/support/Probe.h"

namespace {

class GlobalStateListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        game::registerAllTypes();                    // registers the game's own resets too
        engine::registerComponent<engine::Probe>();  // the tests' own diagnostic component
        engine::resetGlobalState();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        engine::resetGlobalState();
        engine::resetContentDir();
        engine::clearContentCache();
        engine::setDataDir({});
    }
};

// Installed before gtest's main runs; the listener list takes ownership.
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalStateListener);
    return true;
}();

}  // namespace
