// System-wide hot keys on Windows: RegisterHotKey on a message-only window owned by a thread of
// our own, which runs its message loop. WM_HOTKEY only tells of presses, so while a chord is
// down a timer polls its key and reports the release.
#include <windows.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "hotkeys/plugin_global_shortcut.h"

namespace wm::shell {

namespace {

constexpr UINT kGrab = WM_APP + 1;
constexpr UINT kRelease = WM_APP + 2;
constexpr UINT kQuit = WM_APP + 3;
constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT kPollMs = 15;

UINT virtual_key(const std::string& key) {
  static const std::map<std::string, UINT> named = {{"Comma", VK_OEM_COMMA},
                                                    {"Period", VK_OEM_PERIOD},
                                                    {"Space", VK_SPACE},
                                                    {"Enter", VK_RETURN},
                                                    {"Tab", VK_TAB},
                                                    {"Backspace", VK_BACK},
                                                    {"Delete", VK_DELETE},
                                                    {"Insert", VK_INSERT},
                                                    {"Home", VK_HOME},
                                                    {"End", VK_END},
                                                    {"PageUp", VK_PRIOR},
                                                    {"PageDown", VK_NEXT},
                                                    {"ArrowUp", VK_UP},
                                                    {"ArrowDown", VK_DOWN},
                                                    {"ArrowLeft", VK_LEFT},
                                                    {"ArrowRight", VK_RIGHT},
                                                    {"NumpadAdd", VK_ADD},
                                                    {"NumpadSubtract", VK_SUBTRACT},
                                                    {"NumpadMultiply", VK_MULTIPLY},
                                                    {"NumpadDivide", VK_DIVIDE},
                                                    {"NumpadDecimal", VK_DECIMAL}};
  if (auto it = named.find(key); it != named.end()) return it->second;
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
    return static_cast<UINT>(key[0]);
  if (key.size() == 7 && key.starts_with("Numpad")) return VK_NUMPAD0 + static_cast<UINT>(key[6] - '0');
  if (key.size() >= 2 && key[0] == 'F') return VK_F1 + static_cast<UINT>(std::atoi(key.c_str() + 1) - 1);
  return 0;
}

UINT modifiers(const Accelerator& a) {
  UINT m = MOD_NOREPEAT;
  if (a.ctrl) m |= MOD_CONTROL;
  if (a.shift) m |= MOD_SHIFT;
  if (a.alt) m |= MOD_ALT;
  if (a.super) m |= MOD_WIN;
  return m;
}

struct GrabRequest {
  uint64_t id;
  const Accelerator* accelerator;
  Status answer = ok_status();
};

class Win32Hotkeys : public HotkeyBackend {
 public:
  explicit Win32Hotkeys(Listener listener) : listener_(std::move(listener)) {}

  ~Win32Hotkeys() override {
    if (window_ != nullptr) PostMessageW(window_, kQuit, 0, 0);
    if (thread_.joinable()) thread_.join();
  }

  // Starts the thread and waits until its window exists; an error text when it cannot.
  std::optional<std::string> start() {
    std::unique_lock lock(mutex_);
    thread_ = std::thread([this] { run(); });
    started_.wait(lock, [this] { return ready_; });
    return start_error_;
  }

  Status grab(uint64_t id, const Accelerator& accelerator) override {
    GrabRequest request{id, &accelerator};
    // Handled on the window's thread, which owns the registrations; SendMessage waits for it.
    SendMessageW(window_, kGrab, 0, reinterpret_cast<LPARAM>(&request));
    return request.answer;
  }

  void release(uint64_t id) override { SendMessageW(window_, kRelease, 0, static_cast<LPARAM>(id)); }

 private:
  struct Grab {
    uint64_t id;
    UINT vk;
    bool down = false;
  };

  void run() {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = &Win32Hotkeys::window_proc;
    cls.hInstance = module;
    cls.lpszClassName = L"WickmereHotkeys";
    RegisterClassExW(&cls);  // fails harmlessly when a second back end registers it again
    HWND window =
        CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this);
    {
      std::lock_guard lock(mutex_);
      if (window == nullptr)
        start_error_ = "the hot-key window could not be made (error " + std::to_string(GetLastError()) + ")";
      window_ = window;
      ready_ = true;
    }
    started_.notify_all();
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == kQuit) break;
      DispatchMessageW(&message);
    }
    for (const auto& [number, grab] : grabs_) UnregisterHotKey(window, number);
    DestroyWindow(window);
  }

  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Hotkeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      if (auto handled = self->handle(window, message, w, l)) return *handled;
    }
    return DefWindowProcW(window, message, w, l);
  }

  std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case kGrab: {
        auto* request = reinterpret_cast<GrabRequest*>(l);
        const UINT vk = virtual_key(request->accelerator->key);
        if (vk == 0) {
          request->answer = error_status("no key for " + to_text(*request->accelerator));
          return 0;
        }
        // Registration numbers must stay below 0xC000.
        int number = 1;
        while (grabs_.count(number) != 0) ++number;
        if (number >= 0xC000 || !RegisterHotKey(window, number, modifiers(*request->accelerator), vk)) {
          const DWORD error = GetLastError();
          request->answer =
              error_status(error == ERROR_HOTKEY_ALREADY_REGISTERED
                               ? already_registered_text(to_text(*request->accelerator))
                               : "the hot key could not be registered (error " + std::to_string(error) + ")");
          return 0;
        }
        grabs_[number] = Grab{request->id, vk};
        request->answer = ok_status();
        return 0;
      }
      case kRelease: {
        const uint64_t id = static_cast<uint64_t>(l);
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
          if (it->second.id != id) continue;
          UnregisterHotKey(window, it->first);
          grabs_.erase(it);
          break;
        }
        return 0;
      }
      case WM_HOTKEY: {
        auto it = grabs_.find(static_cast<int>(w));
        if (it == grabs_.end() || it->second.down) return 0;
        it->second.down = true;
        listener_(it->second.id, KeyState::Pressed);
        SetTimer(window, kReleaseTimer, kPollMs, nullptr);
        return 0;
      }
      case WM_TIMER: {
        if (w != kReleaseTimer) return std::nullopt;
        bool any_down = false;
        for (auto& [number, grab] : grabs_) {
          if (!grab.down) continue;
          if ((GetAsyncKeyState(static_cast<int>(grab.vk)) & 0x8000) != 0) {
            any_down = true;
            continue;
          }
          grab.down = false;
          listener_(grab.id, KeyState::Released);
        }
        if (!any_down) KillTimer(window, kReleaseTimer);
        return 0;
      }
      default:
        return std::nullopt;
    }
  }

  Listener listener_;
  std::mutex mutex_;
  std::condition_variable started_;
  bool ready_ = false;
  std::optional<std::string> start_error_;
  HWND window_ = nullptr;
  std::thread thread_;
  std::map<int, Grab> grabs_;  // by registration number; only the window's thread uses it
};

}  // namespace

Result<std::shared_ptr<HotkeyBackend>> open_platform_hotkeys(HotkeyBackend::Listener listener) {
  auto backend = std::make_shared<Win32Hotkeys>(std::move(listener));
  if (auto error = backend->start()) return Result<std::shared_ptr<HotkeyBackend>>::failure(*error);
  return Result<std::shared_ptr<HotkeyBackend>>::success(backend);
}

}  // namespace wm::shell
