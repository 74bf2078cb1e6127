#include "shell/gtk/allocator_policy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wm::shell::gtk {
namespace {

struct TunablesCase {
  const char* name;
  const char* inherited;
  const char* engine;
};

void PrintTo(const TunablesCase& c, std::ostream* os) { *os << c.name; }

class TunablesForEngine : public ::testing::TestWithParam<TunablesCase> {};

TEST_P(TunablesForEngine, AddTheFixedThresholdToWhatThePlayerSet) {
  EXPECT_EQ(tunables_for_engine(GetParam().inherited), GetParam().engine);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TunablesForEngine,
    ::testing::Values(TunablesCase{"Unset", nullptr, "glibc.malloc.mmap_threshold=131072"},
                      TunablesCase{"Empty", "", "glibc.malloc.mmap_threshold=131072"},
                      TunablesCase{"OtherSetting", "glibc.malloc.arena_max=2",
                                   "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=131072"},
                      TunablesCase{"OwnThreshold", "glibc.malloc.mmap_threshold=65536",
                                   "glibc.malloc.mmap_threshold=65536"},
                      TunablesCase{"OwnThresholdLast",
                                   "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=1",
                                   "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=1"},
                      // A longer name that merely starts like it is another setting.
                      TunablesCase{"SimilarName", "glibc.malloc.mmap_thresholdx=1",
                                   "glibc.malloc.mmap_thresholdx=1:glibc.malloc.mmap_threshold=131072"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wm::shell::gtk
