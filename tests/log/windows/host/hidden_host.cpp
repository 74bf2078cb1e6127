// A host that starts the fake PowerShell in its "hang" mode through run_hidden and waits: the
// test kills this host and then looks for what it left behind.
#include <chrono>

#include "core/windows/hidden_process.h"

int wmain() {
  wm::win::run_hidden(wm::win::windows_powershell(), {L"-Command", L"Start-Sleep 3600"},
                      std::chrono::hours(1));
  return 0;
}
