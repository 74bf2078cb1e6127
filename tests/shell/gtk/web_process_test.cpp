// Widget windows share the main window's web process, and each page still talks to the host
// as its own window.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

// Web processes this process started that are running now.
int web_processes() {
  int count = 0;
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
    if (ppid == getpid() && state != 'Z' && stat.compare(open + 1, 15, "WebKitWebProces") == 0) ++count;
  }
  if (proc) closedir(proc);
  return count;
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

}  // namespace
}  // namespace wm::shell::testing
