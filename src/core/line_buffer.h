// Bytes from a child's output pipe, split into lines as they arrive in chunks of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace wm {

class LineBuffer {
 public:
  // Moves what is buffered into `line`, up to and including the next line feed; true when it
  // found one. Once it answers false the buffer is empty and ready for the next read.
  bool take_line(std::string& line) {
    if (start_ < end_) {
      const char* from = data_.data() + start_;
      const void* lf = std::memchr(from, '\n', end_ - start_);
      const std::size_t take =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : end_ - start_;
      line.append(from, take);
      start_ += take;
      if (lf) return true;
    }
    start_ = end_ = 0;
    return false;
  }

  // Where the next read writes, at most capacity() bytes; then filled() with the count read.
  char* space() { return data_.data(); }
  static constexpr std::size_t capacity() { return kSize; }
  void filled(std::size_t count) {
    start_ = 0;
    end_ = count;
  }

 private:
  static constexpr std::size_t kSize = 8192;
  std::array<char, kSize> data_{};
  std::size_t start_ = 0, end_ = 0;
};

}  // namespace wm
