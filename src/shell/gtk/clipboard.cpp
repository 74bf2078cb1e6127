// Reading the system clipboard as text. GTK asks the clipboard's owner for a text form and
// answers later on the main loop, so the caller is never held up by a slow owner here.
#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

struct ClipboardRead {
  std::function<void(Result<std::string>)> done;
};

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<ClipboardRead> read(static_cast<ClipboardRead*>(data));
  if (text == nullptr)
    read->done(Result<std::string>::failure("the clipboard is empty or holds no text"));
  else
    read->done(Result<std::string>::success(text));
}

}  // namespace

void ShellApp::read_clipboard_text(std::function<void(Result<std::string>)> done) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    done(Result<std::string>::failure("no display"));
    return;
  }
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_text(clipboard, on_text, new ClipboardRead{std::move(done)});
}

}  // namespace wm::shell::gtk
