/*
 * Loads the program's own icon at the system's standard size and ties the handle's lifetime to a
 * WindowIcon. LoadImageW is called without LR_SHARED, so the handle belongs to that object and its
 * destructor must destroy it.
 */
#include "shell/windows/window_icon.h"

#include <windows.h>

namespace wm::shell {

int icon_side(int metric) { return metric < 1 ? 32 : metric; }

WindowIcon::~WindowIcon() {
  if (handle_ != nullptr) DestroyIcon(static_cast<HICON>(handle_));
}

std::unique_ptr<WindowIcon> load_default_window_icon() {
  const int width = icon_side(GetSystemMetrics(SM_CXICON));
  const int height = icon_side(GetSystemMetrics(SM_CYICON));
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconGroupId), IMAGE_ICON, width,
                           height, LR_DEFAULTCOLOR);
  if (icon == nullptr) return nullptr;
  // The size the icon really has: the system picks the group's nearest image and scales it.
  ICONINFO info{};
  // The requested size stands when the icon has no colour bitmap or cannot be queried.
  int real_width = width, real_height = height;
  if (GetIconInfo(static_cast<HICON>(icon), &info)) {
    BITMAP bitmap{};
    if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) != 0) {
      real_width = bitmap.bmWidth;
      real_height = bitmap.bmHeight;
    }
    // GetIconInfo hands over copies of both bitmaps, which would leak if not deleted here.
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
  return std::make_unique<WindowIcon>(icon, real_width, real_height);
}

}  // namespace wm::shell
