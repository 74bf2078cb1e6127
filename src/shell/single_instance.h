// One running instance per user. The first launch holds a lock named after the application
// identifier; a later launch finds the lock held, hands its working folder and arguments to the
// first, waits for the first to have handled them, and ends with exit code 0 before any window
// exists. linux/ (a lock file and a Unix socket) and windows/ (a named mutex and a hidden
// message window) hold the two ways of doing it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"

namespace wm::shell {

// Runs on the first instance's main thread with the second launch's arguments and folder.
using SecondLaunchCallback =
    std::function<void(App& app, const std::vector<std::string>& args, const std::string& cwd)>;

struct SingleInstanceOptions {
  std::string identifier;
  SecondLaunchCallback on_second_launch;
  // How long a second launch waits for the first to answer before it ends anyway.
  std::chrono::milliseconds answer_timeout{3000};
  // How long a second launch keeps trying to reach a first instance that holds the lock but
  // does not listen yet (it is between taking the lock and opening its socket; Linux).
  std::chrono::milliseconds connect_timeout{1000};
  // This launch's arguments; the process's own command line (without the program) when unset.
  std::optional<std::vector<std::string>> args;
  // Ends a second launch; the default flushes the standard streams and leaves at once, since
  // the shell's own threads may already run and must not see static destructors.
  std::function<void(int code)> exit_process;
};

// The hand-over message: the working folder and the arguments, joined with "|".
std::string handover_message(const std::string& cwd, const std::vector<std::string>& args);
struct Handover {
  std::string cwd;
  std::vector<std::string> args;
};
Handover parse_handover(std::string_view message);

class SingleInstance : public Plugin {
 public:
  explicit SingleInstance(SingleInstanceOptions options);
  ~SingleInstance() override;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  std::string name() const override { return "single-instance"; }
  // A second launch ends here through exit_process(0). Problems with the folder or the socket
  // never stop start-up: the program then runs without the single-instance rule.
  std::optional<std::string> start(App& app) override;

  // True once this process holds the lock and listens for later launches.
  bool is_primary() const;

  struct Listener;

 private:
  // Ends this launch once it has handed over: exit_process(0), or the default.
  void end_second_launch();

  SingleInstanceOptions options_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace wm::shell
