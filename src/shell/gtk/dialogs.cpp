// The dialog plug-in: native file and folder choosers.
//
// plugin:dialog|open {title?, directory?, multiple?, defaultPath?, filters?: [{name, extensions}]}
//   -> a path, a list of paths when `multiple`, or null when cancelled.
// plugin:dialog|save {title?, defaultPath?, filters?} -> a path or null.
// plugin:dialog|message {message, title?, kind?: "info"|"warning"|"error", okLabel?,
//   cancelLabel?} -> true when confirmed; with a cancel label, false when refused or closed.
#include "shell/gtk/shell.h"
#include "shell/plugin_ipc.h"

namespace wm::shell::gtk {

namespace {

// What a file chooser needs until its answer arrives. handle() creates it and on_response()
// deletes it, together with the reference to the dialog, which GTK leaves to whoever created the
// chooser.
struct Pending {
  GtkFileChooserNative* dialog;
  Reply reply;
  // Decides the shape of the answer: a list or a single path.
  bool multiple;
};

// A missing key and a value of another type, such as the text "true", both count as false.
bool flag(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// Returns nothing for a missing key or a value that is not a string, so callers can tell that
// apart from an empty text.
std::optional<std::string> text(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Entries of the wrong type are skipped and the rest still apply. The extension "png" becomes the
// pattern "*.png", while "*" stays "*" and so also matches names without a dot.
void add_filters(GtkFileChooser* chooser, const json& args) {
  auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return;
  for (const auto& f : *filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
    if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array())
      for (const auto& e : *exts)
        if (e.is_string()) {
          const std::string ext = e.get<std::string>();
          gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
        }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
}

// Every response but accept, including closing the chooser, answers null. When accepted with
// `multiple`, one chosen file still gives a list of one; without it the answer is the bare path.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json list = json::array();
    for (GSList* f = files; f; f = f->next) {
      // The JSON value copies the path, so GTK's string can be freed right after; the list itself
      // is freed separately below.
      list.push_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    if (p->multiple)
      answer = std::move(list);
    else if (!list.empty())
      answer = list.front();
  }
  p->reply(Answer::success(std::move(answer)));
  g_object_unref(p->dialog);
  delete p;
}

// Only the OK button counts as confirmation. Cancel and closing the window arrive as other
// response codes and answer false.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* reply = static_cast<Reply*>(data);
  (*reply)(Answer::success(response == GTK_RESPONSE_OK));
  delete reply;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Returns as soon as the dialog is shown; the answer follows from on_message_response(). An
// unknown `kind` is shown as information.
void show_message(GtkWindow* parent, const json& args, Reply reply) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  const std::string kind = text(args, "kind").value_or("info");
  if (kind == "warning") type = GTK_MESSAGE_WARNING;
  if (kind == "error") type = GTK_MESSAGE_ERROR;
  // The text goes in as a plain argument, never as markup.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", text(args, "message").value_or("").c_str());
  if (auto title = text(args, "title")) gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
  if (auto cancel = text(args, "cancelLabel"))
    gtk_dialog_add_button(GTK_DIALOG(dialog), cancel->c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "okLabel").value_or("OK").c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // The reply moves to the heap because it must outlast this function; the response handler
  // deletes it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new Reply(std::move(reply)));
  gtk_widget_show_all(dialog);
}

class DialogPlugin : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  std::optional<std::string> start(App&) override { return std::nullopt; }
  // Returns false for operations it does not know, without replying. For its own it returns true,
  // though the reply usually comes later, when the user closes the dialog.
  bool handle(App& app, Call& call) override {
    const OpName parts = split_op(call.name);
    const std::string& op = parts.op;
    if (op != "open" && op != "save" && op != "message") return false;
    const json& args = args_object(call);
    auto caller = std::static_pointer_cast<ShellWindow>(app.get_window(call.window_label));
    // The calling window may have closed in the meantime; the dialog then opens without a parent.
    GtkWindow* parent = caller && caller->alive() ? caller->gtk_window() : nullptr;
    if (op == "message") {
      // Only a missing or non-text message is refused; an empty text is still shown.
      if (!text(args, "message")) {
        call.reply(Answer::failure("invalid args `message` for command `message`: expected a text"));
        return true;
      }
      show_message(parent, args, call.reply);
      return true;
    }
    const bool save = op == "save";
    // Saving picks exactly one file name, so `directory` and `multiple` are ignored for it.
    const bool directory = !save && flag(args, "directory");
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title = text(args, "title").value_or(save ? "Salva" : "Apri");
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    const bool multiple = !save && flag(args, "multiple");
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // An existing folder is simply opened. For saving, "/home/u/map.txt" opens /home/u, if that
    // exists, and suggests the name "map.txt", since the file need not exist yet. For opening, the
    // path itself is selected.
    if (auto path = text(args, "defaultPath")) {
      if (g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path->c_str());
      } else if (save) {
        gchar* base = g_path_get_basename(path->c_str());
        gchar* dir = g_path_get_dirname(path->c_str());
        if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
        gtk_file_chooser_set_current_name(chooser, base);
        g_free(base);
        g_free(dir);
      } else {
        gtk_file_chooser_set_filename(chooser, path->c_str());
      }
    }
    // Name patterns mean nothing when a folder is being chosen.
    if (!directory) add_filters(chooser, args);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* pending = new Pending{dialog, call.reply, multiple};
    // Connected before the dialog is shown. Showing it does not wait, so the main loop keeps
    // running while the user chooses.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return true;
  }
};

}  // namespace

}  // namespace wm::shell::gtk

namespace wm::shell {
std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<gtk::DialogPlugin>(); }
}  // namespace wm::shell
