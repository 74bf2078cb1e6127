// The single-instance rule on Windows: an owned named mutex marks the first instance, which also
// keeps a hidden message window named after the application identifier; a later launch finds
// that window, lets its process take the foreground, hands it "cwd|args" and waits until the
// first instance has handled it. A lock with no window to be found (the first instance is still
// starting, or ended badly) leaves the later launch running on its own, without the lock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace wm::shell {

enum class InstanceRole {
  First,       // this process holds the lock and its window receives later launches
  HandedOver,  // another instance has the message: this process should end with code 0
  Alone,       // the lock is held but nobody answers: carry on without the lock
};

// Called on the thread that claimed the lock, from its message loop, with the hand-over text.
using HandoverReceiver = std::function<void(const std::string& message)>;

// The names derived from the identifier: the mutex, and the window's class and title.
std::wstring instance_mutex_name(std::string_view identifier);
std::wstring instance_window_class(std::string_view identifier);

// Claims the lock for identifier or hands message to its holder. The lock and the window (made
// on the calling thread, whose message loop must run) stay until the process ends.
InstanceRole claim_instance(std::string_view identifier, const std::string& message,
                            HandoverReceiver receiver);

// Lets a held lock go before the program starts itself again, so that the new process becomes
// the first instance instead of handing its arguments to this one. Call it on the thread that
// claimed the lock; without a lock it does nothing.
void release_instance();

}  // namespace wm::shell
