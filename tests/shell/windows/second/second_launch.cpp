// A later launch through the single-instance plug-in, with the identifier as its first argument
// and the rest as the arguments it hands over; says which role it got by its exit code (0 handed
// over, 10 first, 11 alone).
#include <windows.h>

#include <string>
#include <vector>

#include "core/windows/wide.h"
#include "shell/plugin_fakes.h"
#include "shell/single_instance.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.push_back(wm::win::narrow(argv[i]));
  int exit_code = -1;
  wm::shell::SingleInstanceOptions options;
  options.identifier = wm::win::narrow(argv[1]);
  options.args = args;
  options.exit_process = [&](int code) { exit_code = code; };
  wm::shell::SingleInstance instance(std::move(options));
  wm::shell::fake::FakeApp app;
  instance.start(app);
  if (exit_code == 0) return 0;
  return instance.is_primary() ? 10 : 11;
}
