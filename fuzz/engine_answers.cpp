// The calculation engine's output, line by line as the host reads it: each line is skipped, an
// answer, or a failed read; nothing it holds may crash the reader or the writer of its value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builds/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl == std::string_view::npos ? rest.size() : nl + 1);
    rest.remove_prefix(line.size());
    const auto answer = wm::builds::answer_from_line(line);
    if (answer.kind == wm::builds::AnswerLine::Kind::Value) (void)answer.value.dump();
  }
  return 0;
}
