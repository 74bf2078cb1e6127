// One running instance per user. The first launch holds a lock file and listens on a Unix
// socket, both in a private per-user folder named after the application identifier; a later
// launch finds the lock held, hands its working folder and arguments to the first over the
// socket, waits for the first to have handled them, and ends with exit code 0 before any
// window exists.
//
// The lock is an flock(2) on an open file, so a first instance that died leaves nothing that
// blocks the next start: the kernel drops the lock with the process, and the next launch takes
// it and replaces the stale socket.
#pragma once

#include <chrono>
#include <filesystem>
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
  // does not listen yet (it is between taking the lock and opening its socket).
  std::chrono::milliseconds connect_timeout{1000};
  // This launch's arguments; the process's own command line (without the program) when unset.
  std::optional<std::vector<std::string>> args;
  // Ends a second launch; the default flushes the standard streams and leaves at once, since
  // the shell's own threads may already run and must not see static destructors.
  std::function<void(int code)> exit_process;
};

// The folder for the lock and the socket: <$XDG_RUNTIME_DIR>/<identifier>, or, without a
// runtime folder, <$XDG_CACHE_HOME or ~/.cache>/<identifier>/instance (never a shared
// temporary folder whose name others could guess). None when no base folder is known.
std::optional<std::filesystem::path> instance_folder_for(std::string_view identifier, const char* runtime_dir,
                                                         const char* cache_home, const char* home);

// Creates the folder (mode 0700) when missing and checks that it is a real folder owned by
// this user that nobody else may enter. Answers an error text when it is not.
std::optional<std::string> prepare_private_folder(const std::filesystem::path& folder);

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
  SingleInstanceOptions options_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace wm::shell
