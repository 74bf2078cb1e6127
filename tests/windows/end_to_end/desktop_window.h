// The program's windows as the shell's window calls reach them, on plain top-level windows of
// this process in place of the web views', and the mock shell that answers them for "main" and
// the widget windows and keeps its clipboard on the system's.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/mock_runtime.h"
#include "shell/windows/clipboard.h"
#include "shell/windows/window_styles.h"

namespace wm::end_to_end {

using shell::Status;

// Clicks that reached the window itself.
inline std::atomic<int> own_window_clicks{0};

// The count rises when the press is dispatched, which happens on the thread that made the window.
// A test waiting for a click must therefore keep running its messages, as wait_until does.
// Everything but the left press gets the system's default handling, so WM_CLOSE destroys the
// window.
inline LRESULT CALLBACK own_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_LBUTTONDOWN) {
    own_window_clicks.fetch_add(1);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// One of the program's windows as the shell's window calls reach it, on a plain top-level window.
class DesktopWindow : public shell::Window {
 public:
  explicit DesktopWindow(std::string label = "main") : label_(std::move(label)) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = own_window_proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"WickmereEndToEndMain";
    // From the second window on, this call fails because the class name is already registered in
    // the process. The result is ignored on purpose of that case: CreateWindowExW looks the class
    // up by name and finds the first registration.
    RegisterClassExW(&cls);
    // WS_POPUP gives neither caption nor border, so the whole 200 by 200 pixels are client area;
    // inner_size relies on it. WS_VISIBLE shows the window at once, without a call to show().
    hwnd_ = CreateWindowExW(0, cls.lpszClassName, L"Wickmere", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                            nullptr, cls.hInstance, nullptr);
  }
  // DestroyWindow works only on the thread that created the window, so the last reference must be
  // dropped there.
  ~DesktopWindow() override {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  shell::NativeWindow native() const {
    return static_cast<shell::NativeWindow>(reinterpret_cast<intptr_t>(hwnd_));
  }

  std::string label() const override { return label_; }
  // ShowWindow returns whether the window was visible before, not whether the call worked. Zero is
  // an ordinary answer for a hidden window, so it must not be read as a refusal; the same goes for
  // hide, minimize and unminimize.
  Status show() override { return done(ShowWindow(hwnd_, SW_SHOW) >= 0); }
  Status hide() override { return done(ShowWindow(hwnd_, SW_HIDE) >= 0); }
  // Posted rather than sent: the status tells that the message was queued, and the window closes
  // once its thread dispatches it.
  Status close() override { return done(PostMessageW(hwnd_, WM_CLOSE, 0, 0)); }
  Status minimize() override { return done(ShowWindow(hwnd_, SW_MINIMIZE) >= 0); }
  Status unminimize() override { return done(ShowWindow(hwnd_, SW_RESTORE) >= 0); }
  Status set_focus() override { return done(SetForegroundWindow(hwnd_)); }
  // SWP_NOMOVE makes the system ignore the two zeros for the position, SWP_NOZORDER keeps a
  // topmost window topmost, and SWP_NOACTIVATE leaves the foreground window in front.
  Status set_size(shell::Size s) override {
    return done(SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(s.width), static_cast<int>(s.height),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  }
  Status set_position(shell::Position p) override {
    return done(SetWindowPos(hwnd_, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  }
  Status set_always_on_top(bool on) override { return done(shell::set_always_on_top(native(), on)); }
  Status set_ignore_cursor_events(bool ignore) override {
    return done(shell::set_click_through(native(), ignore));
  }
  shell::Result<shell::Position> outer_position() override {
    const RECT r = rect();
    return shell::Result<shell::Position>::success({r.left, r.top});
  }
  shell::Result<shell::Size> outer_size() override {
    const RECT r = rect();
    // The right and bottom edges lie just outside the window, so a plain difference is the size:
    // left 100 and right 300 give a width of 200.
    return shell::Result<shell::Size>::success(
        {static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)});
  }
  shell::Result<shell::Size> inner_size() override { return outer_size(); }
  shell::Result<bool> is_visible() override { return shell::Result<bool>::success(IsWindowVisible(hwnd_)); }
  shell::Result<bool> is_minimized() override { return shell::Result<bool>::success(IsIconic(hwnd_)); }
  shell::Result<bool> is_maximized() override { return shell::Result<bool>::success(IsZoomed(hwnd_)); }
  shell::Result<shell::Monitor> current_monitor() override {
    return shell::Result<shell::Monitor>::failure(unsupported("current_monitor"));
  }
  shell::Result<double> scale_factor() override { return shell::Result<double>::success(1.0); }
  std::optional<int64_t> native_handle() override { return native(); }

 private:
  // Turns a system call's yes or no into a Status. The error text is fixed and carries no system
  // error code.
  static Status done(bool ok) { return ok ? shell::ok_status() : shell::error_status("the system refused"); }
  RECT rect() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r;
  }
  std::string label_;
  HWND hwnd_ = nullptr;
};

// The mock shell with real windows as its main window and its widget windows; its other
// windows are the mock's, which have no native handle.
class DesktopApp : public shell::mock::MockApp {
 public:
  using MockApp::MockApp;
  // Real windows are looked up before the mock's, so "main" reaches the real main window even if
  // the mock knows that label too.
  std::shared_ptr<shell::Window> get_window(const std::string& label) override {
    if (label == "main") return main_;
    for (const auto& widget : widgets_)
      if (widget->label() == label) return widget;
    return MockApp::get_window(label);
  }
  // The main window comes first, then the widgets in the order they were opened, then the mock's.
  // The capture test in overlay_test.cpp compares its recorded calls in this order.
  std::vector<std::shared_ptr<shell::Window>> windows() override {
    std::vector<std::shared_ptr<shell::Window>> all{main_};
    all.insert(all.end(), widgets_.begin(), widgets_.end());
    // The base call returns its vector by value, so the pointers are moved out of a temporary and
    // the mock's own list stays whole.
    for (auto& window : MockApp::windows()) all.push_back(std::move(window));
    return all;
  }
  // The label decides the kind of window: "widget-first" gets a real one, "plain" goes to the
  // mock. A real widget takes just the label from the options and starts at the constructor's
  // place and size.
  shell::Result<std::shared_ptr<shell::Window>> create_window(const shell::WindowOptions& options) override {
    if (!options.label.starts_with("widget-")) return MockApp::create_window(options);
    // Without this check a second widget of the same label would be stored but never found, since
    // get_window returns the first match.
    if (get_window(options.label))
      return shell::Result<std::shared_ptr<shell::Window>>::failure("a window with label `" + options.label +
                                                                    "` already exists");
    widgets_.push_back(std::make_shared<DesktopWindow>(options.label));
    // The caller shares ownership with widgets_, which keeps the window alive as long as the app.
    return shell::Result<std::shared_ptr<shell::Window>>::success(widgets_.back());
  }
  std::shared_ptr<DesktopWindow> main() const { return main_; }
  // The system clipboard, as the shell's clipboard calls reach it on Windows.
  std::optional<std::string> set_clipboard_text(const std::string& text) override {
    return shell::write_clipboard_text(text);
  }
  // The callback runs before this method returns, on the caller's thread.
  void read_clipboard_text(std::function<void(shell::Result<std::string>)> done) override {
    done(shell::read_clipboard_text());
  }

 private:
  std::shared_ptr<DesktopWindow> main_ = std::make_shared<DesktopWindow>();
  std::vector<std::shared_ptr<DesktopWindow>> widgets_;  // main thread
};

}  // namespace wm::end_to_end
