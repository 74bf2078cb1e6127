/*
 * Checks how two glibc malloc settings are merged into an inherited tunables string. Inherited
 * entries stay first and unchanged, and each of ours is appended only if its name is not there
 * yet.
 */
#include "shell/gtk/allocator_policy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wm::shell::gtk {
namespace {

struct TunablesCase {
  // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  const char* inherited;
  const char* engine;
};

void PrintTo(const TunablesCase& c, std::ostream* os) { *os << c.name; }

class TunablesForEngine : public ::testing::TestWithParam<TunablesCase> {};

TEST_P(TunablesForEngine, AddOurSettingsToWhatThePlayerSet) {
  EXPECT_EQ(tunables_for_engine(GetParam().inherited), GetParam().engine);
}

// A macro rather than a constant, so that it can join neighbouring string literals below. The
// values are 1 MiB and 2 MiB.
#define OURS "glibc.malloc.mmap_threshold=1048576:glibc.malloc.trim_threshold=2097152"

// In "OwnThreshold" the inherited 65536 wins and only the trim threshold is added.
INSTANTIATE_TEST_SUITE_P(
    Values, TunablesForEngine,
    ::testing::Values(TunablesCase{"Unset", nullptr, OURS}, TunablesCase{"Empty", "", OURS},
                      TunablesCase{"OtherSetting", "glibc.malloc.arena_max=2",
                                   "glibc.malloc.arena_max=2:" OURS},
                      TunablesCase{"OwnThreshold", "glibc.malloc.mmap_threshold=65536",
                                   "glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=2097152"},
                      TunablesCase{"BothOwn", "glibc.malloc.trim_threshold=1:glibc.malloc.mmap_threshold=1",
                                   "glibc.malloc.trim_threshold=1:glibc.malloc.mmap_threshold=1"},
                      // A longer name that merely starts like one of ours is another setting.
                      TunablesCase{"SimilarName", "glibc.malloc.mmap_thresholdx=1",
                                   "glibc.malloc.mmap_thresholdx=1:" OURS}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wm::shell::gtk
