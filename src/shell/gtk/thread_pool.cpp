/*
 * Runs posted tasks on detached threads: post() queues a task, then starts a thread or wakes one,
 * while work() takes tasks oldest first under the shared mutex and runs them unlocked.
 */
#include "shell/gtk/thread_pool.h"

#include <pthread.h>

#include <exception>
#include <thread>

#include "core/crash_log.h"
#include "shell/app.h"

namespace wm::shell::gtk {

ThreadPool::ThreadPool(std::string name, size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads ? max_threads : 1) {}

void ThreadPool::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  // With one idle thread and one task still queued, a second post gives 2 > 1 and starts a thread.
  if (tasks_.size() > idle_ && threads_ < max_threads_) {
    ++threads_;
    lock.unlock();
    std::thread([this] { work(); }).detach();
    return;
  }
  lock.unlock();
  ready_.notify_one();
}

size_t ThreadPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

size_t ThreadPool::idle() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void ThreadPool::work() {
  use_fault_signal_stack();
  // Linux rejects thread names over 15 characters, so a longer one is cut.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      ready_.wait(lock, [&] { return !tasks_.empty(); });
      --idle_;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // An exception leaving a thread's function would terminate the whole process.
    try {
      task();
    } catch (...) {
      // A task that throws is dropped; the pool keeps its thread.
      if (auto report = task_fault_reporter.load()) report(std::current_exception());
    }
  }
}

}  // namespace wm::shell::gtk
