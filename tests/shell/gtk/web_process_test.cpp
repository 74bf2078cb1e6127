// Widget windows share the main window's web process, and each page still talks to the host
// as its own window.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shell/gtk/allocator_policy.h"
#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

// Web processes this process started that are running now.
std::vector<long> web_process_ids() {
  std::vector<long> ids;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
    if (ppid == getpid() && state != 'Z' && stat.compare(open + 1, 15, "WebKitWebProces") == 0)
      ids.push_back(std::atol(e->d_name));
  }
  if (proc) closedir(proc);
  return ids;
}

int web_processes() { return static_cast<int>(web_process_ids().size()); }

std::string environment_of(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ShellTest, WidgetWindowsShareTheMainWindowsWebProcess) {
  assets_->html("/", test_page("await report('loaded');"));
  assets_->html("/widget", test_page("await report('loaded');"));
  int processes = -1;
  on_report = [&](App& app) {
    if (reports.size() < 3) return;
    processes = web_processes();
    app.exit(0);
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        if (!app.create_window(options("main")).ok()) return "no main";
        for (const char* label : {"widget-a", "widget-b"})
          if (!app.create_window(options(label, "/widget")).ok()) return "no widget";
        return std::nullopt;
      },
      {});
  EXPECT_EQ(code, 0);
  std::set<std::string> senders;
  for (const auto& r : reports) senders.insert(r.window);
  EXPECT_EQ(senders, (std::set<std::string>{"main", "widget-a", "widget-b"}));
  EXPECT_EQ(processes, 1);
}

// The page's process hands large freed blocks back to the system (see allocator_policy.h).
TEST_F(ShellTest, TheWebProcessStartsWithAFixedAllocatorThreshold) {
  assets_->html("/", test_page("await report('loaded');"));
  std::vector<std::string> environments;
  on_report = [&](App& app) {
    for (long pid : web_process_ids()) environments.push_back(environment_of(pid));
    app.exit(0);
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        if (!app.create_window(options("main")).ok()) return "no main";
        return std::nullopt;
      },
      {});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(environments.size(), 1u);
  // Entries are separated by NULs; one in front lets the first be found like the others.
  const std::string env = std::string(1, '\0') + environments[0] + std::string(1, '\0');
  const std::string name = std::string(1, '\0') + "GLIBC_TUNABLES=";
  const size_t at = env.find(name);
  ASSERT_NE(at, std::string::npos) << "the web process has no allocator setting";
  const size_t start = at + name.size();
  const std::string value = env.substr(start, env.find('\0', start) - start);
  // The loader of the web process rewrites the variable to its first setting alone.
  const char* ours = std::getenv("GLIBC_TUNABLES");
  ASSERT_NE(ours, nullptr);
  EXPECT_FALSE(value.empty());
  EXPECT_EQ(std::string(ours).rfind(value, 0), 0u) << value << " is not from " << ours;
  EXPECT_NE(std::string(ours).find("glibc.malloc.mmap_threshold="), std::string::npos) << ours;
}

}  // namespace
}  // namespace wm::shell::testing
