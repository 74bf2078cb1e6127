// Reading the system clipboard as text. GTK asks the clipboard's owner for a text form and
// answers later on the main loop, so the caller is never held up by a slow owner here.
#include <cstring>

#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

struct ClipboardRead {
  std::function<void(Result<std::string>)> done;
};

constexpr const char* kNoText = "the clipboard is empty or holds no text";

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<ClipboardRead> read(static_cast<ClipboardRead*>(data));
  if (text == nullptr)
    read->done(Result<std::string>::failure(kNoText));
  else
    read->done(Result<std::string>::success(text));
}

// The UTF-8 form as the owner sent it. GTK's text reading ends at a NUL byte, which would
// hand back the first part of whatever the owner holds as if it were all of it; text has no
// NUL, so a NUL before the end makes the answer not text at all.
void on_utf8(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  gint length = 0;
  const guchar* bytes = selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
  if (bytes == nullptr || length <= 0) {
    // No UTF-8 form: GTK's own reading tries the older text forms.
    gtk_clipboard_request_text(clipboard, on_text, data);
    return;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  // Some owners send the C string's terminator along.
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  std::unique_ptr<ClipboardRead> read(static_cast<ClipboardRead*>(data));
  if (text.find('\0') != std::string_view::npos) {
    read->done(Result<std::string>::failure("the clipboard holds a NUL byte, which no text has"));
    return;
  }
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // Not valid UTF-8: GTK's own reading decides, as it did for every owner before.
    gtk_clipboard_request_text(clipboard, on_text, read.release());
    return;
  }
  read->done(Result<std::string>::success(std::string(text)));
}

}  // namespace

void ShellApp::read_clipboard_text(std::function<void(Result<std::string>)> done) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    done(Result<std::string>::failure("no display"));
    return;
  }
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_contents(clipboard, gdk_atom_intern_static_string("UTF8_STRING"), on_utf8,
                                 new ClipboardRead{std::move(done)});
}

}  // namespace wm::shell::gtk
