/*
 * Checks the choice to draw without compositing and the search for a render node that can inform
 * it. The first takes its inputs straight from a table, the second looks in a scratch folder, so
 * neither result depends on the GPU of the machine running the tests.
 */
#include "shell/gtk/render_policy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace wm::shell::gtk {
namespace {

struct PolicyCase {
  const char* name;
  bool render_node;
  const char* always_software;
  bool without_compositing;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

class DrawWithoutCompositing : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(DrawWithoutCompositing, FollowsTheGpuAndTheSoftwareSwitch) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(draw_without_compositing(c.render_node, c.always_software), c.without_compositing);
}

// With a render node, null, "" and "0" all keep compositing and "1" turns it off; without one, it
// is off even when the switch is null.
INSTANTIATE_TEST_SUITE_P(Machines, DrawWithoutCompositing,
                         ::testing::Values(PolicyCase{"NoGpu", false, nullptr, true},
                                           PolicyCase{"Gpu", true, nullptr, false},
                                           PolicyCase{"GpuForcedSoftware", true, "1", true},
                                           PolicyCase{"GpuSoftwareSwitchOff", true, "0", false},
                                           PolicyCase{"GpuSoftwareSwitchEmpty", true, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderNode, IsFoundOnlyWhenARenderNodeCanBeOpened) {
  // The process id keeps test processes running at once out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("wm-dri-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(has_render_node(dir.string()));
  std::ofstream(dir / "card0").put('x');
  EXPECT_FALSE(has_render_node(dir.string())) << "a card node alone is no render node";
  // An ordinary one-byte file is enough here.
  std::ofstream(dir / "renderD128").put('x');
  EXPECT_TRUE(has_render_node(dir.string()));
  EXPECT_FALSE(has_render_node((dir / "missing").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wm::shell::gtk
