// A pool of detached threads that grows on demand up to a limit. Pools live until the process
// ends: a task may still be blocked in a system call when the event loop returns.
//
// A posted task never waits behind another while the pool may still grow: a thread is started
// whenever the queued tasks outnumber the threads that are free to take them.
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

  // Threads started so far, and those waiting for a task (for tests).
  size_t threads() const;
  size_t idle() const;

 private:
  void work();
  std::string name_;
  size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
  // Threads inside wait(); a woken one stays counted until it has taken its task, so queued
  // tasks beyond this count have no thread yet.
  size_t idle_ = 0;
};

}  // namespace wm::shell::gtk
