#include "overlay/linux/x11_observer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "overlay/linux/x11_connection.h"
#include "overlay/linux/x11_keys.h"

namespace wm::overlay {
namespace {

class Observer final : public X11KeyObserver {
 public:
  Observer(ChordEngine& engine, Display* d, int xi_opcode, Atom active, int wake[2])
      : engine_(engine), d_(d), xi_opcode_(xi_opcode), active_atom_(active) {
    num_lock_mask_ = XkbKeysymToModifiers(d_, XK_Num_Lock);
    wake_read_ = wake[0];
    wake_write_ = wake[1];
    read_active();
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
      throw std::runtime_error("failed to spawn thread");
    }
  }
  ~Observer() override {
    stopping_.store(true);
    const char byte = 0;
    (void)!::write(wake_write_, &byte, 1);
    if (thread_.joinable()) thread_.join();
    ::close(wake_read_);
    ::close(wake_write_);
    x11::close_connection(d_);
  }
  WindowHandle active_window() const override { return active_.load(); }

 private:
  // The active window from the manager's property. A change of it also renews which keys count
  // as held: a release that never reached us (a grab of an older server) ends there.
  void read_active() {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    x11::ErrorTrap trap(d_);
    const int rc = XGetWindowProperty(d_, DefaultRootWindow(d_), active_atom_, 0, 1, False, XA_WINDOW, &type,
                                      &format, &items, &after, &data);
    WindowHandle w = 0;
    if (trap.ok_after_reply() && rc == Success && data && format == 32 && items == 1)
      w = static_cast<WindowHandle>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    if (active_.exchange(w) != w) engine_.resync(held_keys());
  }

  // The virtual keys the server holds down now, from its key map.
  std::vector<uint32_t> held_keys() {
    char keys[32] = {};
    x11::ErrorTrap trap(d_);
    XQueryKeymap(d_, keys);
    std::vector<uint32_t> out;
    if (!trap.ok_after_reply()) return out;
    for (int code = 8; code < 256; ++code)
      if (keys[code / 8] & (1 << (code % 8)))
        for (uint32_t vk : virtual_keys_of(static_cast<KeyCode>(code)))
          if (vk) out.push_back(vk);
    return out;
  }

  // The key's virtual key as Windows would name it (two for a keypad key whose name depends on
  // Num Lock, so that its release clears whichever its press recorded).
  std::array<uint32_t, 2> virtual_keys_of(KeyCode code) {
    const KeySym level0 = XkbKeycodeToKeysym(d_, code, 0, 0);
    const KeySym level1 = XkbKeycodeToKeysym(d_, code, 0, 1);
    if (!x11::is_keypad_key(level1)) return {x11::virtual_key_of_key(level0, level1, false), 0};
    return {x11::virtual_key_of_key(level0, level1, true), x11::virtual_key_of_key(level0, level1, false)};
  }

  bool num_lock_on() {
    XkbStateRec state{};
    if (XkbGetState(d_, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & num_lock_mask_) != 0;
  }

  void handle_raw(XIRawEvent* raw, bool down) {
    const auto code = static_cast<KeyCode>(raw->detail);
    if (!down) {
      for (uint32_t vk : virtual_keys_of(code))
        if (vk) engine_.key_up(vk);
      return;
    }
    const KeySym level0 = XkbKeycodeToKeysym(d_, code, 0, 0);
    const KeySym level1 = XkbKeycodeToKeysym(d_, code, 0, 1);
    const bool num_lock = x11::is_keypad_key(level1) && num_lock_on();
    const uint32_t vk = x11::virtual_key_of_key(level0, level1, num_lock);
    if (vk != 0) engine_.key_down(vk, active_.load());
  }

  void drain() {
    while (XPending(d_) > 0) {
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == PropertyNotify && ev.xproperty.atom == active_atom_) {
        read_active();
      } else if (ev.type == MappingNotify) {
        XRefreshKeyboardMapping(&ev.xmapping);
      } else if (ev.xcookie.type == GenericEvent && ev.xcookie.extension == xi_opcode_ &&
                 XGetEventData(d_, &ev.xcookie)) {
        auto* raw = static_cast<XIRawEvent*>(ev.xcookie.data);
        if (ev.xcookie.evtype == XI_RawKeyPress)
          handle_raw(raw, true);
        else if (ev.xcookie.evtype == XI_RawKeyRelease)
          handle_raw(raw, false);
        XFreeEventData(d_, &ev.xcookie);
      }
    }
  }

  void loop() {
    pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wake_read_, POLLIN, 0}};
    while (!stopping_.load()) {
      drain();
      // Blocks until the server sends something or we are asked to stop: idle costs nothing.
      const int n = ::poll(fds, 2, -1);
      if (n < 0) continue;
      if (fds[1].revents) break;
      if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
  }

  ChordEngine& engine_;
  Display* d_;
  int xi_opcode_;
  Atom active_atom_;
  unsigned int num_lock_mask_ = 0;
  int wake_read_ = -1, wake_write_ = -1;
  std::atomic<WindowHandle> active_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<X11KeyObserver> X11KeyObserver::start(ChordEngine& engine) {
  Display* d = x11::open_connection();
  if (!d) return nullptr;
  int opcode = 0, event = 0, error = 0;
  // 2.2: raw key events keep coming while another client grabs the keyboard (a window manager's
  // Alt+Tab switcher does), so that no release is missed and no modifier stays held.
  int major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success) {
    x11::close_connection(d);
    return nullptr;
  }
  const ::Window root = DefaultRootWindow(d);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  // Master devices only: each key reaches us once, whichever keyboard (or XTest) sent it.
  XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
  XISelectEvents(d, root, &mask, 1);
  XSelectInput(d, root, PropertyChangeMask);
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  XSync(d, False);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    x11::close_connection(d);
    return nullptr;
  }
  return std::make_unique<Observer>(engine, d, opcode, active, wake);
}

}  // namespace wm::overlay
