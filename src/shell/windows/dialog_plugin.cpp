// The dialog plug-in on Windows: `plugin:dialog|open`, `save` and `message` (file_dialog.h,
// message_dialog.h). Each runs its dialog on the calling thread and answers when it closes.
#include "shell/windows/dialog_plugin.h"

#include "shell/plugin_app.h"
#include "shell/plugin_ipc.h"
#include "shell/windows/file_dialog.h"
#include "shell/windows/message_dialog.h"

namespace wm::shell {

namespace {

class DialogPlugin : public Plugin {
 public:
  explicit DialogPlugin(NativeWindowLookup owner_of) : owner_of_(std::move(owner_of)) {}
  std::string name() const override { return "dialog"; }
  std::optional<std::string> start(App&) override { return std::nullopt; }
  bool handle(App&, Call& call) override {
    const OpName parts = split_op(call.name);
    const std::string& op = parts.op;
    if (op != "open" && op != "save" && op != "message") return false;
    const json& args = args_object(call);
    void* owner = owner_of_ ? owner_of_(call.window_label) : nullptr;
    if (op == "message") {
      const auto request = message_request(args);
      if (!request) {
        call.reply(Answer::failure("invalid args `message` for command `message`: expected a text"));
        return true;
      }
      call.reply(Answer::success(show_message(*request, owner)));
      return true;
    }
    const FileDialogRequest request = file_dialog_request(args, op == "save");
    const auto chosen = show_file_dialog(request, owner);
    call.reply(chosen.ok() ? Answer::success(file_dialog_answer(*chosen.value, request.multiple))
                           : Answer::failure(chosen.error));
    return true;
  }

 private:
  NativeWindowLookup owner_of_;
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin_with(NativeWindowLookup owner_of) {
  return std::make_unique<DialogPlugin>(std::move(owner_of));
}

std::unique_ptr<Plugin> make_dialog_plugin() { return make_dialog_plugin_with(nullptr); }

}  // namespace wm::shell
