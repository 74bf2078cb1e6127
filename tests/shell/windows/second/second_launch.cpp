// A later launch: claims the instance with "<cwd>|<its arguments>" and says which role it got
// by its exit code (0 handed over, 10 first, 11 alone).
#include <windows.h>

#include <string>

#include "core/windows/wide.h"
#include "shell/windows/instance_lock.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string message = wm::win::narrow(cwd);
  for (int i = 2; i < argc; ++i) message += "|" + wm::win::narrow(argv[i]);
  const auto role = wm::shell::claim_instance(wm::win::narrow(argv[1]), message, {});
  switch (role) {
    case wm::shell::InstanceRole::HandedOver:
      return 0;
    case wm::shell::InstanceRole::First:
      return 10;
    case wm::shell::InstanceRole::Alone:
      return 11;
  }
  return 3;
}
