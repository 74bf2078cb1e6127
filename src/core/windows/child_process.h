// Child processes on Windows with piped standard input and output: the host's ends are
// overlapped named-pipe ends, so that every read and write waits at most until its deadline;
// the child inherits exactly its two pipe ends and the null device (a handle list), never
// another handle of the host. Optionally the child runs in a job object that ends it and
// everything it started once the job's last handle closes (with the host, at the latest).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wm::win {

using Clock = std::chrono::steady_clock;

// One end of a pipe, opened for overlapped I/O. Closed when the object goes.
class OverlappedPipe {
 public:
  struct Io {
    enum Status { Done, Eof, Failed, TimedOut } status = Done;
    size_t count = 0;   // bytes moved
    std::string error;  // Failed: the system's description
  };
  OverlappedPipe(void* handle, void* event);
  ~OverlappedPipe();
  OverlappedPipe(const OverlappedPipe&) = delete;
  OverlappedPipe& operator=(const OverlappedPipe&) = delete;

  // Writes all the bytes before the deadline.
  Io write_all(std::string_view bytes, Clock::time_point deadline);
  // Reads what is there, at most size bytes, waiting until the deadline for the first.
  Io read_some(char* out, size_t size, Clock::time_point deadline);

 private:
  Io transfer(bool reading, char* data, size_t size, Clock::time_point deadline);
  void* handle_;
  void* event_;
};

class PipedChild {
 public:
  PipedChild(void* process, uint32_t pid, void* job, std::unique_ptr<OverlappedPipe> input,
             std::unique_ptr<OverlappedPipe> output);
  // Closes the pipes and the handles; closing the job ends what is left in it.
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  uint32_t pid() const { return pid_; }
  OverlappedPipe* input() { return input_.get(); }
  OverlappedPipe* output() { return output_.get(); }
  void close_input() { input_.reset(); }
  // Asked without waiting: false once the child has exited, or when the question fails.
  bool running();
  // Waits for the child to end.
  void wait();
  void terminate();
  // Ends every process of the job (the child and all it started); false without a job.
  bool terminate_job();
  // Closes the job: whatever is still in it ends.
  void close_job();

 private:
  void* process_;
  uint32_t pid_;
  void* job_;
  std::unique_ptr<OverlappedPipe> input_;
  std::unique_ptr<OverlappedPipe> output_;
};

struct ChildCommand {
  std::filesystem::path program;        // absolute: never looked up on the search path
  std::vector<std::wstring> arguments;  // after the program's own name
  std::filesystem::path workdir;        // empty: the host's
  bool in_job = false;
};

// Starts the child with CREATE_NO_WINDOW, its standard error on the null device; or gives the
// system's description of why it could not be started.
std::variant<std::unique_ptr<PipedChild>, std::string> start_piped_child(const ChildCommand& command);

// Runs a program of the system folder (System32) with the arguments, without a window and
// without inheriting anything, and waits for it; failures are ignored.
void run_system_program(std::wstring_view name, const std::vector<std::wstring>& arguments);

// The system folder (System32), from the system rather than the environment.
std::filesystem::path system_folder();

}  // namespace wm::win
