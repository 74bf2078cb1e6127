#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "shell/windows/clipboard.h"

namespace {

TEST(WindowsClipboard, TextIsWrittenAndReadBackInWideForm) {
  const std::string item = "Rarità: Rara\nPietra del Destino\n--------\nQualità: +20%";
  ASSERT_EQ(wm::shell::write_clipboard_text(item), std::nullopt);
  const auto read = wm::shell::read_clipboard_text();
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(*read.value, item);
}

TEST(WindowsClipboard, AnEmptyClipboardIsNoText) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const auto read = wm::shell::read_clipboard_text();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error, "the clipboard is empty or holds no text");
}

TEST(WindowsClipboard, AWriteWaitsForAnotherHolderToLetGo) {
  // Held open by another thread (the clipboard is owned per window, and so per thread here).
  std::promise<void> opened, release;
  auto holder = std::async(std::launch::async, [&] {
    const bool ok = OpenClipboard(nullptr);
    opened.set_value();
    release.get_future().wait();
    if (ok) CloseClipboard();
  });
  opened.get_future().wait();
  auto write = std::async(std::launch::async, [] { return wm::shell::write_clipboard_text("dopo"); });
  release.set_value();
  holder.get();
  EXPECT_EQ(write.get(), std::nullopt);
  EXPECT_EQ(*wm::shell::read_clipboard_text().value, "dopo");
}

}  // namespace
