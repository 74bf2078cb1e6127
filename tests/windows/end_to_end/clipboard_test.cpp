// The clipboard as the pages use it: the overlay's "copy_text" puts text on the system's
// clipboard for other programs, and the price check's "price_check_clipboard" reads what the
// game copied there, with the price check's own error when there is no text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/windows/wide.h"
#include "end_to_end/desktop_window.h"
#include "end_to_end/end_to_end.h"
#include "overlay/overlay_commands.h"
#include "overlay/overlay_state.h"
#include "price_check/commands.h"

namespace wm::end_to_end {
namespace {

// What another program finds on the clipboard as text.
std::optional<std::wstring> clipboard_as_another_program() {
  std::optional<std::wstring> text;
  if (!wait_until([] { return OpenClipboard(nullptr) != 0; })) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Another program (the game, on Ctrl+C over an item) replaces the clipboard's content; an empty
// text leaves it empty.
bool copy_as_another_program(const std::wstring& text) {
  if (!wait_until([] { return OpenClipboard(nullptr) != 0; })) return false;
  EmptyClipboard();
  bool done = true;
  if (!text.empty()) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(data), text.c_str(), bytes);
    GlobalUnlock(data);
    done = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
  }
  CloseClipboard();
  return done;
}

void register_commands(CommandTable& table) {
  register_overlay_commands(table);
  register_price_check_commands(table);
}

TEST(EndToEndClipboard, CopiedTextReachesOtherProgramsAndTheGamesTextReachesThePriceCheck) {
  Scratch config(L"clipboard");
  Host<DesktopApp> host(config.path(), register_commands);
  host.app().states().manage(std::make_shared<OverlayState>());

  const Answer copied = host.call("copy_text", {{"text", "~b/o 12 divine — Città"}});
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_EQ(clipboard_as_another_program(),
            std::optional<std::wstring>(win::widen("~b/o 12 divine — Città")));

  // An item as the game copies it, lines ended by CR LF.
  const std::string item =
      "Item Class: Rings\r\nRarity: Rare\r\nRune Loop\r\nSapphire Ring\r\n--------\r\nItem Level: 81\r\n";
  ASSERT_TRUE(copy_as_another_program(win::widen(item)));
  const Answer read = host.call("price_check_clipboard");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value, item);

  ASSERT_TRUE(copy_as_another_program(L""));
  const Answer empty = host.call("price_check_clipboard");
  ASSERT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "Appunti vuoti o non testuali: the clipboard is empty or holds no text");
}

}  // namespace
}  // namespace wm::end_to_end
