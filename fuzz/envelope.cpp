// A page's message: the envelope, then the areas that read arguments straight from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin_fakes.h"
#include "shell/plugin_event.h"
#include "shell/plugin_ipc.h"
#include "shell/plugin_path.h"
#include "shell/plugin_window.h"

using namespace wm::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto envelope = parse_envelope(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!envelope.ok()) return 0;
  // Built on the first envelope that parses and kept, like hub, for the life of the process, so
  // whatever the handlers leave in either carries over into later inputs.
  static fake::FakeApp* app = [] {
    auto* a = new fake::FakeApp();
    a->add("main");
    a->add("widget-hud");
    return a;
  }();
  static EventHub hub;
  std::vector<Answer> answers;
  const OpName op = split_op(envelope.value->cmd);
  // Moves the arguments out of the envelope; cmd and bytes_payload stay behind and are still read.
  Call call = fake::make_call(envelope.value->cmd, std::move(envelope.value->args), "widget-hud", answers);
  call.bytes_payload = envelope.value->bytes_payload;
  if (op.area == "path") handle_path_op(*app, call);
  if (op.area == "window") handle_window_op(*app, call);
  if (op.area == "webview") handle_webview_op(*app, call);
  if (op.area == "event" && op.op != "listen") handle_event_op(*app, hub, nullptr, call);
  for (const auto& a : answers) (void)a.to_reply_text();
  // The app outlives this input, so its emitted entries would otherwise still be there for the
  // next one.
  app->emitted.clear();
  return 0;
}
