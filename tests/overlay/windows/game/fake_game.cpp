// A stand-in for the game on Windows, built as PathOfExile_x64.exe: one visible window titled
// "Path of Exile 2" (or the title given as the first argument) that lives until it is closed
// and says " - clicked" after its title once it is clicked.
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // A click is shown in the title, where the test can read it from another process.
  if (message == WM_LBUTTONDOWN) {
    SetWindowTextW(window, L"Path of Exile 2 - clicked");
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring title = argc > 1 ? argv[1] : L"Path of Exile 2";
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = window_proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.lpszClassName = L"FakeGameWindow";
  RegisterClassExW(&cls);
  HWND window = CreateWindowExW(0, cls.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 640, 480,
                                nullptr, nullptr, cls.hInstance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
