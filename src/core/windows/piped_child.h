// A child process on Windows with its standard input and output on pipes of our own: overlapped
// on our side, so every read and write waits at most until its deadline; only the child's ends
// inherited; standard error on the null device; and the child in a job object that ends it, and
// everything it started, when the job is closed or this process dies. The calculation engine
// and the voice worker are such children.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wm::win {

class PipedChild {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Io { Done, Timeout, Closed, Failed };

  // Starts program (an absolute path, never looked up) with the arguments, without a window.
  static std::variant<std::unique_ptr<PipedChild>, std::string> start(
      const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
      const std::filesystem::path& workdir = {});
  ~PipedChild();  // closes the pipes and the job: the child and what it started end
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  int64_t pid() const { return pid_; }
  // One write of part of bytes (done says how much) or one read into buffer, until the deadline.
  // error holds the system's text for Failed.
  Io write_some(std::string_view bytes, Clock::time_point deadline, size_t& done, std::string& error);
  Io read_some(char* buffer, size_t size, Clock::time_point deadline, size_t& done, std::string& error);
  void close_input();
  // Whether the child still runs, asked without waiting.
  bool running() const;
  // Ends the child and everything in its job.
  void terminate();
  // Waits for the child to end.
  void wait();

 private:
  PipedChild() = default;
  void* process_ = nullptr;
  void* job_ = nullptr;
  void* input_ = nullptr;
  void* output_ = nullptr;
  void* event_ = nullptr;
  int64_t pid_ = 0;
};

}  // namespace wm::win
