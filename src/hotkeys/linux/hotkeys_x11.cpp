// System-wide hot keys on X11: passive key grabs on the root window, on a display connection
// of our own so that nothing here disturbs GDK's. A thread blocks on that connection and turns
// key events into presses and releases.
#include "hotkeys/plugin_global_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/crash_log.h"

// Xlib's Status macro would hide the shell's type of that name.
#undef Status

namespace wm::shell {

namespace {

// Xlib has one error handler per process. While a grab is checked, errors of our connection
// are caught here; errors of any other connection (GDK's) go on to the handler that was there.
std::mutex trap_mutex;
Display* trap_display = nullptr;
int trap_error = 0;
XErrorHandler trap_previous = nullptr;

int trap_handler(Display* display, XErrorEvent* event) {
  if (display == trap_display) {
    if (!trap_error) trap_error = event->error_code;
    return 0;
  }
  return trap_previous ? trap_previous(display, event) : 0;
}

KeySym keysym_for(const std::string& key) {
  static const std::map<std::string, KeySym> named = {{"Comma", XK_comma},
                                                      {"Period", XK_period},
                                                      {"Space", XK_space},
                                                      {"Enter", XK_Return},
                                                      {"Tab", XK_Tab},
                                                      {"Backspace", XK_BackSpace},
                                                      {"Delete", XK_Delete},
                                                      {"Insert", XK_Insert},
                                                      {"Home", XK_Home},
                                                      {"End", XK_End},
                                                      {"PageUp", XK_Prior},
                                                      {"PageDown", XK_Next},
                                                      {"ArrowUp", XK_Up},
                                                      {"ArrowDown", XK_Down},
                                                      {"ArrowLeft", XK_Left},
                                                      {"ArrowRight", XK_Right},
                                                      {"NumpadAdd", XK_KP_Add},
                                                      {"NumpadSubtract", XK_KP_Subtract},
                                                      {"NumpadMultiply", XK_KP_Multiply},
                                                      {"NumpadDivide", XK_KP_Divide},
                                                      {"NumpadDecimal", XK_KP_Decimal}};
  if (auto it = named.find(key); it != named.end()) return it->second;
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return XK_a + (key[0] - 'A');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
  if (key.size() == 7 && key.starts_with("Numpad")) return XK_KP_0 + (key[6] - '0');
  if (key.size() >= 2 && key[0] == 'F') return XK_F1 + (std::atoi(key.c_str() + 1) - 1);
  return NoSymbol;
}

class X11Hotkeys : public HotkeyBackend {
 public:
  X11Hotkeys(Display* display, Listener listener) : display_(display), listener_(std::move(listener)) {
    root_ = DefaultRootWindow(display_);
    read_modifier_masks();
    trapped([&] {
      Bool supported = False;
      // Held keys then repeat as presses alone, so a repeat is told from a new press.
      XkbSetDetectableAutoRepeat(display_, True, &supported);
    });
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] {
      use_fault_signal_stack();
      run();
    });
  }

  ~X11Hotkeys() override {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    close(wake_);
    XCloseDisplay(display_);
  }

  Status grab(uint64_t id, const Accelerator& a) override {
    std::lock_guard lock(x_mutex_);
    const KeySym sym = keysym_for(a.key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (!code) return error_status("this keyboard has no key for " + to_text(a));
    unsigned mods = 0;
    if (a.ctrl) mods |= ControlMask;
    if (a.shift) mods |= ShiftMask;
    if (a.alt) mods |= alt_mask_;
    if (a.super) mods |= super_mask_;

    const int error = trapped([&] {
      for (unsigned v : lock_variants())
        XGrabKey(display_, code, mods | v, root_, False, GrabModeAsync, GrabModeAsync);
    });
    if (error) {
      // Some variants may have been taken before the refusal: give them all back.
      trapped([&] {
        for (unsigned v : lock_variants()) XUngrabKey(display_, code, mods | v, root_);
      });
    }
    wake();  // XSync may have read events into the queue
    if (error == BadAccess) return error_status(already_registered_text(to_text(a)));
    if (error)
      return error_status("the X server refused the hot key " + to_text(a) + " (error " +
                          std::to_string(error) + ")");
    grabs_[id] = {code, mods, false};
    return ok_status();
  }

  void release(uint64_t id) override {
    std::lock_guard lock(x_mutex_);
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    trapped([&] {
      for (unsigned v : lock_variants()) XUngrabKey(display_, it->second.code, it->second.mods | v, root_);
    });
    grabs_.erase(it);
    wake();
  }

 private:
  struct Grab {
    KeyCode code = 0;
    unsigned mods = 0;
    bool down = false;
  };

  // Runs requests and waits for the server to have handled them, catching their errors: no
  // error of ours can then arrive later, under another handler. The first error code, or 0.
  template <class Requests>
  int trapped(Requests requests) {
    std::lock_guard trap(trap_mutex);
    trap_display = display_;
    trap_error = 0;
    trap_previous = XSetErrorHandler(trap_handler);
    requests();
    XSync(display_, False);
    XSetErrorHandler(trap_previous);
    trap_display = nullptr;
    return trap_error;
  }

  void read_modifier_masks() {
    XModifierKeymap* map = XGetModifierMapping(display_);
    auto mask_of = [&](KeySym sym, unsigned fallback) -> unsigned {
      const KeyCode code = XKeysymToKeycode(display_, sym);
      if (map && code) {
        for (int m = 0; m < 8; ++m)
          for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == code) return 1u << m;
      }
      return fallback;
    };
    num_mask_ = mask_of(XK_Num_Lock, Mod2Mask);
    scroll_mask_ = mask_of(XK_Scroll_Lock, 0);
    alt_mask_ = mask_of(XK_Alt_L, Mod1Mask);
    super_mask_ = mask_of(XK_Super_L, Mod4Mask);
    if (map) XFreeModifiermap(map);
  }

  // The lock keys must not change what a chord is, so every combination of them is grabbed.
  std::set<unsigned> lock_variants() const {
    std::set<unsigned> out;
    for (unsigned n : {0u, num_mask_})
      for (unsigned c : {0u, unsigned(LockMask)})
        for (unsigned s : {0u, scroll_mask_}) out.insert(n | c | s);
    return out;
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
  }

  void run() {
    const int xfd = ConnectionNumber(display_);
    while (!stopping_) {
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_, POLLIN, 0}};
      int timeout = -1;
      {
        std::lock_guard lock(x_mutex_);
        // Block only when Xlib holds nothing unread.
        if (XPending(display_) > 0) timeout = 0;
      }
      if (poll(fds, 2, timeout) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) {
        uint64_t n;
        [[maybe_unused]] auto r = read(wake_, &n, sizeof n);
      }
      if (fds[0].revents & (POLLERR | POLLHUP)) return;  // the server went away
      std::vector<std::pair<uint64_t, KeyState>> fired;
      {
        std::lock_guard lock(x_mutex_);
        while (XPending(display_) > 0) {
          XEvent event;
          XNextEvent(display_, &event);
          if (event.type == KeyPress || event.type == KeyRelease) match(event.xkey, fired);
        }
      }
      // Outside the lock: the listener may take locks of its own.
      for (const auto& [id, state] : fired) listener_(id, state);
    }
  }

  void match(const XKeyEvent& key, std::vector<std::pair<uint64_t, KeyState>>& fired) {
    const unsigned relevant = ControlMask | ShiftMask | alt_mask_ | super_mask_;
    for (auto& [id, g] : grabs_) {
      if (g.code != key.keycode) continue;
      if (key.type == KeyPress && (key.state & relevant) == g.mods && !g.down) {
        g.down = true;
        fired.emplace_back(id, KeyState::Pressed);
      } else if (key.type == KeyRelease && g.down) {
        g.down = false;
        fired.emplace_back(id, KeyState::Released);
      }
    }
  }

  Display* display_;
  Listener listener_;
  ::Window root_ = 0;
  unsigned num_mask_ = 0, scroll_mask_ = 0, alt_mask_ = 0, super_mask_ = 0;
  std::mutex x_mutex_;
  std::map<uint64_t, Grab> grabs_;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

Result<std::shared_ptr<HotkeyBackend>> open_platform_hotkeys(HotkeyBackend::Listener listener) {
  using R = Result<std::shared_ptr<HotkeyBackend>>;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return R::failure("global hot keys need an X11 display, and this session has none");
  Display* display = XOpenDisplay(name);
  if (!display) return R::failure(std::string("global hot keys need an X11 display; cannot open ") + name);
  return R::success(std::make_shared<X11Hotkeys>(display, std::move(listener)));
}

std::unique_ptr<Plugin> make_global_shortcut_plugin() {
  return make_global_shortcut_plugin_with(open_platform_hotkeys);
}

}  // namespace wm::shell
