// The default window icon on Windows: the icon group 32512 of the program's own resources, at the
// system's standard icon size. An icon that cannot be loaded leaves windows without one.
#pragma once

#include <memory>

namespace wm::shell {

inline constexpr int kIconGroupId = 32512;

// The side for a system icon metric: the metric itself, or 32 for a metric below 1.
int icon_side(int metric);

// A loaded icon; its handle is the window system's (HICON), for the shell to give its windows.
class WindowIcon {
 public:
  WindowIcon(void* handle, int width, int height) : handle_(handle), width_(width), height_(height) {}
  ~WindowIcon();
  WindowIcon(const WindowIcon&) = delete;
  WindowIcon& operator=(const WindowIcon&) = delete;
  void* handle() const { return handle_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void* handle_;
  int width_, height_;
};

// The icon group of this program's file at SM_CXICON x SM_CYICON (each through icon_side); none
// when it cannot be loaded.
std::unique_ptr<WindowIcon> load_default_window_icon();

}  // namespace wm::shell
