#include "core/thread_name.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace wm {

void name_this_thread(std::string_view name) {
  const std::string kept(name.substr(0, std::min<std::size_t>(name.size(), 15)));  // the kernel's limit
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace wm
