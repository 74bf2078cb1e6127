#include "shell/single_instance.h"

#include <cstdio>
#include <cstdlib>

namespace wm::shell {

std::string handover_message(const std::string& cwd, const std::vector<std::string>& args) {
  std::string out = cwd;
  for (const auto& a : args) out += "|" + a;
  return out;
}

Handover parse_handover(std::string_view message) {
  Handover h;
  std::size_t bar = message.find('|');
  h.cwd = std::string(message.substr(0, bar));
  while (bar != std::string_view::npos) {
    const std::size_t start = bar + 1;
    bar = message.find('|', start);
    h.args.emplace_back(message.substr(start, bar == std::string_view::npos ? bar : bar - start));
  }
  return h;
}

SingleInstance::SingleInstance(SingleInstanceOptions options) : options_(std::move(options)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::is_primary() const { return listener_ != nullptr; }

void SingleInstance::end_second_launch() {
  if (options_.exit_process) {
    options_.exit_process(0);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace wm::shell
