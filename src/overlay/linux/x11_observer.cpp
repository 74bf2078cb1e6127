#include "overlay/linux/x11_observer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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
    active_.store(w);
  }

  void handle_raw(XIRawEvent* raw, bool down) {
    // Level 0 of the key, so that Shift+K still reads as K.
    const KeySym ks = XkbKeycodeToKeysym(d_, static_cast<KeyCode>(raw->detail), 0, 0);
    const uint32_t vk = x11::virtual_key_of(ks);
    if (vk == 0) return;
    if (down)
      engine_.key_down(vk, active_.load());
    else
      engine_.key_up(vk);
  }

  void drain() {
    while (XPending(d_) > 0) {
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == PropertyNotify && ev.xproperty.atom == active_atom_) {
        read_active();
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
  int major = 2, minor = 0;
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
