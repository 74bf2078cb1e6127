// Task dialogs are a Windows Vista interface.
#define NTDDI_VERSION 0x0A000000
#define _WIN32_WINNT 0x0A00
#include "shell/windows/message_dialog.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <vector>

#include "core/windows/wide.h"

namespace wm::shell {

namespace {

std::optional<std::string> text_of(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Only the common controls that the program's manifest asks for have task dialogs.
TaskDialogFunction task_dialog() {
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) controls = LoadLibraryW(L"comctl32.dll");
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogFunction>(
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

}  // namespace

std::optional<MessageRequest> message_request(const nlohmann::json& args) {
  if (!args.is_object()) return std::nullopt;
  auto message = text_of(args, "message");
  if (!message) return std::nullopt;
  MessageRequest request;
  request.message = std::move(*message);
  request.title = text_of(args, "title").value_or("");
  request.kind = text_of(args, "kind").value_or("info");
  request.ok_label = text_of(args, "okLabel");
  request.cancel_label = text_of(args, "cancelLabel");
  return request;
}

bool show_message(const MessageRequest& request, void* owner) {
  const std::wstring message = win::widen(request.message), title = win::widen(request.title);
  const bool warning = request.kind == "warning", error = request.kind == "error";
  if (TaskDialogFunction show = task_dialog()) {
    const std::wstring ok = win::widen(request.ok_label.value_or("OK"));
    const std::wstring cancel = win::widen(request.cancel_label.value_or(""));
    std::vector<TASKDIALOG_BUTTON> buttons{{IDOK, ok.c_str()}};
    if (request.cancel_label) buttons.push_back({IDCANCEL, cancel.c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = static_cast<HWND>(owner);
    // Escape and the close box answer as Cancel does.
    config.dwFlags = request.cancel_label ? TDF_ALLOW_DIALOG_CANCELLATION : 0;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = error ? TD_ERROR_ICON : warning ? TD_WARNING_ICON : TD_INFORMATION_ICON;
    config.pszContent = message.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = IDOK;
    int pressed = 0;
    if (SUCCEEDED(show(&config, &pressed, nullptr, nullptr))) return pressed == IDOK;
  }
  const UINT icon = error ? MB_ICONERROR : warning ? MB_ICONWARNING : MB_ICONINFORMATION;
  const UINT buttons = request.cancel_label ? MB_OKCANCEL : MB_OK;
  return MessageBoxW(static_cast<HWND>(owner), message.c_str(), title.c_str(), icon | buttons) == IDOK;
}

}  // namespace wm::shell
