// A stand-in for the game in tests: one top-level X11 window with the game's title and its
// process id, started by the tests with whatever argv[0] and arguments they want /proc to show
// (a compatibility-layer loader and a Windows executable, say).
//
//   FAKE_GAME_TITLE      window title (default "Path of Exile 2")
//   FAKE_GAME_GEOMETRY   x,y,width,height (default 100,100,800,600)
//   FAKE_GAME_NET_WM_PID the number put in _NET_WM_PID (default its own process id), as a client in
//                        another process namespace writes one
//
// Prints "mapped <window id>" once the window is mapped and "click" for every button press,
// each on a line of its own. Ends when its standard input closes or on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main() {
  const char* title = std::getenv("FAKE_GAME_TITLE");
  if (!title) title = "Path of Exile 2";
  int x = 100, y = 100, w = 800, h = 600;
  if (const char* g = std::getenv("FAKE_GAME_GEOMETRY")) std::sscanf(g, "%d,%d,%d,%d", &x, &y, &w, &h);

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("fake game: no display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(w),
                                         static_cast<unsigned>(h), 0, BlackPixel(d, screen), 0x203040);
  XSizeHints hints{};
  hints.flags = USPosition | PPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(d, win, &hints);
  XStoreName(d, win, title);
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  unsigned long pid = static_cast<unsigned long>(getpid());
  if (const char* claimed = std::getenv("FAKE_GAME_NET_WM_PID")) pid = std::strtoul(claimed, nullptr, 10);
  XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSelectInput(d, win, StructureNotifyMask | ButtonPressMask | KeyPressMask);
  XMapWindow(d, win);
  XFlush(d);

  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  bool announced = false;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && !announced) {
        announced = true;
        std::printf("mapped %lu\n", static_cast<unsigned long>(win));
        std::fflush(stdout);
      } else if (ev.type == ButtonPress) {
        std::puts("click");
        std::fflush(stdout);
      }
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) {
      char buf[64];
      if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
    }
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
  }
  XCloseDisplay(d);
  return 0;
}
