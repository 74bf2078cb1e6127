#include "shell/windows/file_dialog.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "core/paths.h"
#include "core/windows/wide.h"

namespace wm::shell {

namespace {

// Releases a COM interface when it goes.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::string text_of(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

std::string describe(HRESULT result) { return win::error_text(static_cast<unsigned long>(result)); }

// A shell item for a path the page gave; false when there is no such place.
bool shell_item(const std::filesystem::path& path, Com<IShellItem>& item) {
  return SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem,
                                               reinterpret_cast<void**>(item.out())));
}

void start_at(IFileDialog* dialog, const std::string& default_path) {
  if (default_path.empty()) return;
  const std::filesystem::path path = path_from_utf8(default_path);
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(path, ec);
  Com<IShellItem> where;
  if (shell_item(folder ? path : path.parent_path(), where)) dialog->SetFolder(where.get());
  if (!folder && path.has_filename()) dialog->SetFileName(path.filename().c_str());
}

// The path of a chosen shell item, or none.
std::optional<std::string> file_path(IShellItem* item) {
  PWSTR path = nullptr;
  if (item == nullptr || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::string text = win::narrow(path);
  CoTaskMemFree(path);
  return text;
}

Result<std::vector<std::string>> show_on_this_thread(const FileDialogRequest& request, HWND owner) {
  using Answer = Result<std::vector<std::string>>;
  Com<IFileDialog> dialog;
  HRESULT hr = request.save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IFileSaveDialog, reinterpret_cast<void**>(dialog.out()))
                            : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.out()));
  if (FAILED(hr)) return Answer::failure(describe(hr));
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  if (request.save)
    options |= FOS_OVERWRITEPROMPT;
  else
    options |= request.directory ? FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
  if (request.multiple && !request.save) options |= FOS_ALLOWMULTISELECT;
  dialog->SetOptions(options);
  if (!request.title.empty()) dialog->SetTitle(win::widen(request.title).c_str());
  // Kept alive until the dialog is done with them.
  std::vector<std::wstring> names, patterns;
  std::vector<COMDLG_FILTERSPEC> specs;
  if (!request.directory && !request.filters.empty()) {
    for (const auto& filter : request.filters) {
      names.push_back(win::widen(filter.name));
      patterns.push_back(filter_pattern(filter.extensions));
    }
    for (size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  }
  start_at(dialog.get(), request.default_path);

  hr = dialog->Show(owner);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return Answer::success({});
  if (FAILED(hr)) return Answer::failure(describe(hr));
  std::vector<std::string> chosen;
  if (request.save) {
    Com<IShellItem> item;
    hr = dialog->GetResult(item.out());
    if (FAILED(hr)) return Answer::failure(describe(hr));
    if (auto path = file_path(item.get())) chosen.push_back(*path);
    return Answer::success(std::move(chosen));
  }
  Com<IShellItemArray> items;
  hr = static_cast<IFileOpenDialog*>(dialog.get())->GetResults(items.out());
  if (FAILED(hr)) return Answer::failure(describe(hr));
  DWORD count = 0;
  items->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    Com<IShellItem> item;
    if (FAILED(items->GetItemAt(i, item.out()))) continue;
    if (auto path = file_path(item.get())) chosen.push_back(*path);
  }
  return Answer::success(std::move(chosen));
}

}  // namespace

FileDialogRequest file_dialog_request(const nlohmann::json& args, bool save) {
  FileDialogRequest request;
  request.save = save;
  if (!args.is_object()) return request;
  request.title = text_of(args, "title");
  request.directory = !save && flag_of(args, "directory");
  request.multiple = !save && flag_of(args, "multiple");
  request.default_path = text_of(args, "defaultPath");
  if (auto filters = args.find("filters"); filters != args.end() && filters->is_array())
    for (const auto& f : *filters) {
      if (!f.is_object()) continue;
      DialogFilter filter{text_of(f, "name"), {}};
      if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array())
        for (const auto& e : *exts)
          if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
      request.filters.push_back(std::move(filter));
    }
  return request;
}

std::wstring filter_pattern(const std::vector<std::string>& extensions) {
  std::wstring pattern;
  for (const auto& extension : extensions) {
    if (!pattern.empty()) pattern += L";";
    pattern += extension == "*" ? L"*.*" : L"*." + win::widen(extension);
  }
  return pattern.empty() ? L"*.*" : pattern;
}

Result<std::vector<std::string>> show_file_dialog(const FileDialogRequest& request, void* owner) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (com == RPC_E_CHANGED_MODE) {
    // The dialog needs a single-threaded apartment, which this thread can no longer be.
    Result<std::vector<std::string>> answer = Result<std::vector<std::string>>::success({});
    std::thread([&] { answer = show_file_dialog(request, owner); }).join();
    return answer;
  }
  auto answer = show_on_this_thread(request, static_cast<HWND>(owner));
  if (SUCCEEDED(com)) CoUninitialize();
  return answer;
}

nlohmann::json file_dialog_answer(const std::vector<std::string>& chosen, bool multiple) {
  if (chosen.empty()) return nullptr;
  if (multiple) return chosen;
  return chosen.front();
}

}  // namespace wm::shell
