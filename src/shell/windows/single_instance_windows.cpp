#include "shell/single_instance.h"

#include <system_error>

#include "core/paths.h"
#include "core/windows/wide.h"
#include "shell/windows/instance_lock.h"

namespace wm::shell {

// The lock and the hand-over window belong to the process once claimed (instance_lock.h): the
// listener only marks this process as the first.
struct SingleInstance::Listener {};

std::optional<std::string> SingleInstance::start(App& app) {
  const auto args = options_.args ? *options_.args : win::process_arguments();
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  const std::string message = handover_message(ec ? std::string() : path_to_utf8(cwd), args);
  App* app_ptr = &app;
  auto callback = options_.on_second_launch;
  // The window is this thread's, so the message arrives through the main loop, on the main
  // thread, and the second launch waits until the callback has run.
  const InstanceRole role =
      claim_instance(options_.identifier, message, [app_ptr, callback](const std::string& m) {
        if (!callback) return;
        const Handover handover = parse_handover(m);
        try {
          callback(*app_ptr, handover.args, handover.cwd);
        } catch (...) {
        }
      });
  switch (role) {
    case InstanceRole::First:
      listener_ = std::make_shared<Listener>();
      return std::nullopt;
    case InstanceRole::Alone:
      // The lock is held but nobody answers: this launch carries on as a normal one.
      return std::nullopt;
    case InstanceRole::HandedOver:
      break;
  }
  end_second_launch();
  return std::nullopt;
}

}  // namespace wm::shell
