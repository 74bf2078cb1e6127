// Reading the clipboard on the real shell, from an owner that offers exactly the bytes a test
// gives it: text comes back as the owner holds it, and bytes with a NUL inside are no text.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

void offer_utf8(GtkClipboard* clipboard, const std::string* bytes) {
  static const GtkTargetEntry target{const_cast<gchar*>("UTF8_STRING"), 0, 0};
  gtk_clipboard_set_with_data(
      clipboard, &target, 1,
      [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
        const auto* text = static_cast<const std::string*>(data);
        gtk_selection_data_set(selection, gdk_atom_intern_static_string("UTF8_STRING"), 8,
                               reinterpret_cast<const guchar*>(text->data()),
                               static_cast<gint>(text->size()));
      },
      nullptr, const_cast<std::string*>(bytes));
}

TEST_F(ShellTest, ClipboardTextComesBackWholeAndANulMakesItNoText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> text;  // none: refused as no text
  };
  const std::vector<Case> cases = {
      {"plain text, line ends as held", "Rarity: Rare\r\nDoom Loop\r\n", "Rarity: Rare\r\nDoom Loop\r\n"},
      {"a NUL inside", std::string("Rarity: Rare\nA\0B\n", 17), std::nullopt},
      {"the C string's terminator sent along", std::string("Rarity: Rare\nA\n\0", 16), "Rarity: Rare\nA\n"},
  };
  std::vector<Result<std::string>> answers;
  // Each read starts once the one before has answered.
  std::function<void(App&)> next = [&](App& app) {
    if (answers.size() == cases.size()) return app.exit(0);
    offer_utf8(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &cases[answers.size()].bytes);
    app.read_clipboard_text([&](Result<std::string> r) {
      answers.push_back(std::move(r));
      next(app);
    });
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        next(app);
        return std::nullopt;
      },
      {}, 20000);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (c.text) {
      ASSERT_TRUE(answers[i].ok()) << c.what << ": " << answers[i].error;
      EXPECT_EQ(*answers[i].value, *c.text) << c.what;
    } else {
      EXPECT_FALSE(answers[i].ok()) << c.what;
      EXPECT_NE(answers[i].error.find("NUL"), std::string::npos) << c.what << ": " << answers[i].error;
    }
  }
}

}  // namespace
}  // namespace wm::shell::testing
