#include "overlay/linux/x11_window_system.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "overlay/linux/process_linux.h"
#include "overlay/linux/x11_connection.h"
#include "text/utf8.h"

namespace wm::overlay {
namespace {

using x11::ErrorTrap;

// One property's value, freed on scope exit.
struct Property {
  unsigned char* data = nullptr;
  unsigned long items = 0;
  int format = 0;
  Atom type = 0;
  ~Property() {
    if (data) XFree(data);
  }
};

bool get_property(Display* d, ::Window w, Atom name, Atom type, long max_items, Property& out) {
  ErrorTrap trap(d);
  unsigned long after = 0;
  const int rc = XGetWindowProperty(d, w, name, 0, max_items, False, type, &out.type, &out.format, &out.items,
                                    &after, &out.data);
  return trap.ok_after_reply() && rc == Success && out.data != nullptr && out.type != None;
}

class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(Display* display) : d_(display), root_(DefaultRootWindow(display)) {
    const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME", "UTF8_STRING",        "_NET_WM_PID",
                           "_NET_ACTIVE_WINDOW",        "WM_STATE",     "_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN"};
    Atom atoms[9];
    XInternAtoms(d_, const_cast<char**>(names), 9, False, atoms);
    client_list_ = atoms[0], wm_name_ = atoms[1], utf8_ = atoms[2], pid_ = atoms[3], active_ = atoms[4],
    wm_state_ = atoms[5], frame_extents_ = atoms[6], net_wm_state_ = atoms[7], hidden_ = atoms[8];
    int event = 0, error = 0, major = 0, minor = 0;
    // Client ids by process need version 1.2 of the extension.
    xres_ = XResQueryExtension(d_, &event, &error) && XResQueryVersion(d_, &major, &minor) &&
            (major > 1 || (major == 1 && minor >= 2));
  }
  ~X11WindowSystem() override { x11::close_connection(d_); }

  std::vector<WindowHandle> top_level_windows() override {
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> out;
    Property p;
    if (get_property(d_, root_, client_list_, XA_WINDOW, 1 << 16, p) && p.format == 32) {
      const auto* ids = reinterpret_cast<const unsigned long*>(p.data);
      for (unsigned long i = p.items; i > 0; --i) out.push_back(static_cast<WindowHandle>(ids[i - 1]));
      return out;
    }
    // No EWMH window manager: the root's children, with the client inside a frame if any.
    ::Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap(d_);
    const Status listed = XQueryTree(d_, root_, &root_return, &parent, &children, &count);
    if (!trap.ok_after_reply() || !listed) return out;
    for (unsigned int i = count; i > 0; --i)
      out.push_back(static_cast<WindowHandle>(client_of(children[i - 1])));
    if (children) XFree(children);
    return out;
  }

  bool is_visible(WindowHandle w) override {
    std::lock_guard lock(mutex_);
    XWindowAttributes a{};
    ErrorTrap trap(d_);
    const Status got = XGetWindowAttributes(d_, static_cast<::Window>(w), &a);
    if (!trap.ok_after_reply() || !got) return false;
    return a.map_state == IsViewable || is_minimised(static_cast<::Window>(w));
  }

  std::optional<std::string> title(WindowHandle w) override {
    std::lock_guard lock(mutex_);
    {
      Property p;
      if (get_property(d_, static_cast<::Window>(w), wm_name_, utf8_, 4096, p) && p.format == 8)
        return wm::text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(p.data), p.items));
    }
    XTextProperty text{};
    ErrorTrap trap(d_);
    const Status got = XGetWMName(d_, static_cast<::Window>(w), &text);
    if (!trap.ok_after_reply() || !got || !text.value) {
      if (text.value) XFree(text.value);
      return std::nullopt;
    }
    std::optional<std::string> out;
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(d_, &text, &list, &n) >= Success && n > 0 && list && list[0])
      out = wm::text::utf8_lossy(list[0]);
    if (list) XFreeStringList(list);
    XFree(text.value);
    return out;
  }

  std::optional<Rect> rect(WindowHandle w) override {
    std::lock_guard lock(mutex_);
    const ::Window client = static_cast<::Window>(w);
    const ::Window top = top_ancestor(client);
    if (top == 0) return std::nullopt;
    ::Window root_return = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ErrorTrap trap(d_);
    const Status got = XGetGeometry(d_, top, &root_return, &x, &y, &width, &height, &border, &depth);
    if (!trap.ok_after_reply() || !got) return std::nullopt;
    Rect r{x, y, static_cast<int32_t>(width + 2 * border), static_cast<int32_t>(height + 2 * border)};
    follow(client);
    if (top == client) {
      // Not reparented: the manager may still draw a frame around it, and says how wide.
      Property p;
      if (get_property(d_, client, frame_extents_, XA_CARDINAL, 4, p) && p.format == 32 && p.items == 4) {
        const auto* e = reinterpret_cast<const unsigned long*>(p.data);  // left, right, top, bottom
        r.x -= static_cast<int32_t>(e[0]);
        r.y -= static_cast<int32_t>(e[2]);
        r.width += static_cast<int32_t>(e[0] + e[1]);
        r.height += static_cast<int32_t>(e[2] + e[3]);
      }
    }
    return r;
  }

  // The server's own view of the client first: _NET_WM_PID is the number the client sees in its
  // own process namespace (a sandboxed Steam), which names another process here.
  uint32_t process_id(WindowHandle w) override {
    std::lock_guard lock(mutex_);
    if (const uint32_t pid = client_pid(static_cast<::Window>(w))) return pid;
    return net_wm_pid(static_cast<::Window>(w));
  }

  // Bytes as the file system has them: the path is matched and mapped, never shown.
  std::optional<std::string> process_executable(uint32_t pid) override {
    return linux_proc::process_executable(pid);
  }
  std::optional<bool> process_above_us(uint32_t pid) override { return linux_proc::process_above_us(pid); }
  std::optional<std::string> process_prefix(uint32_t pid) override {
    auto exe = linux_proc::process_executable(pid);
    // Only a process that runs a Windows program has a prefix worth looking in.
    if (!exe || exe->empty() || exe->front() == '/') return std::nullopt;
    return linux_proc::wine_prefix_of_process(pid);
  }

  bool is_window(WindowHandle w) override {
    if (w <= 0) return false;
    std::lock_guard lock(mutex_);
    drain();
    // The server hands a closed client's ids to the next client that connects, so an id that
    // exists may be another program's window now: a window we followed and saw destroyed is gone.
    if (gone_.count(static_cast<::Window>(w))) return false;
    XWindowAttributes a{};
    ErrorTrap trap(d_);
    const Status got = XGetWindowAttributes(d_, static_cast<::Window>(w), &a);
    return trap.ok_after_reply() && got;
  }

  bool focus(WindowHandle w) override {
    if (w <= 0) return false;
    std::lock_guard lock(mutex_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<::Window>(w);
    e.xclient.message_type = active_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager-like tool: the user asked for it
    e.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap(d_);
    const Status sent = XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    return trap.ok() && sent;
  }

  WindowHandle foreground() override {
    std::lock_guard lock(mutex_);
    Property p;
    if (!get_property(d_, root_, active_, XA_WINDOW, 1, p) || p.format != 32 || p.items < 1) return 0;
    return static_cast<WindowHandle>(*reinterpret_cast<const unsigned long*>(p.data));
  }

 private:
  uint32_t net_wm_pid(::Window w) {
    Property p;
    if (!get_property(d_, static_cast<::Window>(w), pid_, XA_CARDINAL, 1, p) || p.format != 32 || p.items < 1)
      return 0;
    const unsigned long pid = *reinterpret_cast<const unsigned long*>(p.data);
    return pid > UINT32_MAX ? 0 : static_cast<uint32_t>(pid);
  }

  // The process id the server knows for the client that owns the window; 0 for a client it
  // knows none of (a remote one) or without the extension.
  uint32_t client_pid(::Window w) {
    if (!xres_) return 0;
    XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    ErrorTrap trap(d_);
    const Status rc = XResQueryClientIds(d_, 1, &spec, &count, &ids);
    uint32_t out = 0;
    if (trap.ok_after_reply() && rc == Success) {
      for (long i = 0; i < count && out == 0; ++i) {
        const pid_t pid = XResGetClientPid(&ids[i]);
        if (pid > 0) out = static_cast<uint32_t>(pid);
      }
    }
    if (ids) XResClientIdsDestroy(count, ids);
    return out;
  }

  // A minimised window is unmapped on X11, while Windows still counts it as visible.
  bool is_minimised(::Window w) {
    {
      Property p;
      if (get_property(d_, w, wm_state_, wm_state_, 2, p) && p.format == 32 && p.items >= 1 &&
          *reinterpret_cast<const unsigned long*>(p.data) == IconicState)
        return true;
    }
    Property p;
    if (!get_property(d_, w, net_wm_state_, XA_ATOM, 64, p) || p.format != 32) return false;
    const auto* states = reinterpret_cast<const unsigned long*>(p.data);
    return std::find(states, states + p.items, hidden_) != states + p.items;
  }

  // Asks to hear when a window we answered for is destroyed (see is_window).
  void follow(::Window w) {
    drain();
    gone_.erase(w);
    ErrorTrap trap(d_);
    XSelectInput(d_, w, StructureNotifyMask);
    if (!trap.ok()) gone_.insert(w);  // destroyed already
  }

  // Takes the events of followed windows off the connection; only their destruction matters.
  void drain() {
    while (XPending(d_) > 0) {
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == DestroyNotify) gone_.insert(ev.xdestroywindow.window);
    }
  }

  // The child of the root that holds the window: its frame, or itself when not reparented.
  ::Window top_ancestor(::Window w) {
    for (int depth = 0; depth < 64; ++depth) {
      ::Window root_return = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      ErrorTrap trap(d_);
      const Status got = XQueryTree(d_, w, &root_return, &parent, &children, &count);
      if (children) XFree(children);
      if (!trap.ok_after_reply() || !got) return 0;
      if (parent == root_return || parent == 0) return w;
      w = parent;
    }
    return 0;
  }

  // A top-level window's client: itself when it carries WM_STATE, else the first child that does.
  ::Window client_of(::Window w) {
    Property p;
    if (get_property(d_, w, wm_state_, AnyPropertyType, 2, p)) return w;
    ::Window root_return = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap(d_);
    const Status got = XQueryTree(d_, w, &root_return, &parent, &children, &count);
    ::Window found = w;
    if (trap.ok_after_reply() && got) {
      for (unsigned int i = 0; i < count; ++i) {
        Property c;
        if (get_property(d_, children[i], wm_state_, AnyPropertyType, 2, c)) {
          found = children[i];
          break;
        }
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::mutex mutex_;
  Display* d_;
  ::Window root_;
  Atom client_list_, wm_name_, utf8_, pid_, active_, wm_state_, frame_extents_, net_wm_state_, hidden_;
  bool xres_ = false;
  std::set<::Window> gone_;
};

}  // namespace

std::unique_ptr<WindowSystem> open_x11_window_system() {
  Display* d = x11::open_connection();
  if (!d) return nullptr;
  return std::make_unique<X11WindowSystem>(d);
}

WindowSystem* system_window_system() {
  // Opened once: a desktop without X11 does not get one later in the same session.
  static std::unique_ptr<WindowSystem> system = open_x11_window_system();
  return system.get();
}

}  // namespace wm::overlay
