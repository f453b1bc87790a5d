// The demo data tests read the data where the build put it, by the relative names the game uses
// ("data/map/school.bsp", and the archive the map names), so the whole program runs in the
// build's bin folder, from wherever it was started.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestSupport.h"

namespace {

class InBuildDataFolder : public testing::Environment {
  public:
    void SetUp() override { cd = std::make_unique<dusk::test::ScopedChdir>(dusk::test::BinDir()); }
    void TearDown() override { cd.reset(); }

  private:
    std::unique_ptr<dusk::test::ScopedChdir> cd;
};

const testing::Environment* const kInBuildDataFolder =
    testing::AddGlobalTestEnvironment(new InBuildDataFolder);

} // namespace
