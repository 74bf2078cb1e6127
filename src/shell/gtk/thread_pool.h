// A pool of detached threads that grows on demand up to a limit. Pools live until the process
// ends: a task may still be blocked in a system call when the event loop returns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace wm::shell::gtk {

class ThreadPool {
 public:
  ThreadPool(std::string name, size_t max_threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  void post(std::function<void()> task);

 private:
  void work();
  std::string name_;
  size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
  size_t idle_ = 0;
};

}  // namespace wm::shell::gtk
