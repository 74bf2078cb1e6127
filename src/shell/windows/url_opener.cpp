#include "shell/windows/url_opener.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include "core/windows/wide.h"
#include "shell/permissions.h"
#include "shell/plugin_app.h"

namespace wm::shell {

Status open_with_default_handler(const std::string& url) {
  // A quote is never part of a well-formed address (it is sent as %22), and the handler's
  // registered command line puts the address between quotes.
  if (!url_safe_to_open(url) || url.find('"') != std::string::npos)
    return error_status("Not allowed to open url " + url);
  // Some handlers are reached through the shell's COM objects.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring address = win::widen(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No message box of the system's own on failure (the caller answers with the text), and the
  // hand-over finished before this returns, whatever thread this is.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = address.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool opened = ShellExecuteExW(&info);
  const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!opened) return error_status(win::error_text(error));
  return ok_status();
}

std::unique_ptr<Plugin> make_opener_plugin(bool intercept_links) {
  return make_opener_plugin_with(intercept_links, open_with_default_handler);
}

}  // namespace wm::shell
