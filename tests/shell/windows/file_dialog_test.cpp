#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "shell/plugin_app.h"
#include "shell/plugin_fakes.h"
#include "shell/windows/dialog_plugin.h"
#include "shell/windows/file_dialog.h"
#include "standin_support.h"

namespace {

using wm::shell::FileDialogRequest;

struct Found {
  std::wstring title;
  HWND window = nullptr;
};

BOOL CALLBACK find_titled(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && found->title == title) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// The dialog's window once it is on screen; none when it never came.
HWND await_dialog(const std::wstring& title) {
  const auto until = std::chrono::steady_clock::now() + standin::kPatience;
  while (std::chrono::steady_clock::now() < until) {
    Found found{title};
    EnumWindows(find_titled, reinterpret_cast<LPARAM>(&found));
    if (found.window != nullptr) return found.window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// The dialog's own controls, as the system's item dialog numbers them.
constexpr int kFileNameBox = 1152;
constexpr int kFileTypeBox = 1136;

std::wstring unique_title(const char* what) {
  return wm::win::widen(what) + L" " + std::to_wstring(GetCurrentProcessId());
}

// Types text into the file-name box and presses Open, as a user would.
void choose(HWND dialog, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void cancel(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

std::vector<std::wstring> file_types(HWND dialog) {
  HWND box = GetDlgItem(dialog, kFileTypeBox);
  std::vector<std::wstring> names;
  const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) < 255)
      SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  return names;
}

// A folder of the game's kind with a non-ASCII name, and a log file in it.
class DialogFolders : public ::testing::Test {
 protected:
  DialogFolders() : root_(L"wickmere-dialog") {
    folder_ = root_.path() / L"Документы" / L"Path of Exile 2" / L"logs";
    std::filesystem::create_directories(folder_);
    log_ = folder_ / L"Client.txt";
    std::ofstream(log_) << "2025/01/01 00:00:00 1 [INFO Client 1] Connected\n";
  }
  standin::TempFolder root_;
  std::filesystem::path folder_, log_;
};

TEST_F(DialogFolders, AFileChosenWithTheLogFiltersIsAnsweredAsItsPath) {
  wm::shell::fake::FakeApp app;
  auto plugin = wm::shell::make_dialog_plugin();
  const std::wstring title = unique_title("Scegli il file di log");
  std::vector<wm::shell::Answer> answers;
  auto shown = std::async(std::launch::async, [&] {
    nlohmann::json filters = nlohmann::json::array({{{"name", "File di log"}, {"extensions", {"log", "txt"}}},
                                                    {{"name", "Tutti i file"}, {"extensions", {"*"}}}});
    wm::shell::Call call = wm::shell::fake::make_call(
        "plugin:dialog|open", {{"title", wm::win::narrow(title)}, {"filters", filters}}, "main", answers);
    return plugin->handle(app, call);
  });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  const auto types = file_types(dialog);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_TRUE(types[0].starts_with(L"File di log")) << wm::win::narrow(types[0]);
  EXPECT_TRUE(types[1].starts_with(L"Tutti i file")) << wm::win::narrow(types[1]);
  choose(dialog, log_.native());
  ASSERT_TRUE(shown.get());
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].ok) << answers[0].error;
  ASSERT_TRUE(answers[0].value.is_string()) << answers[0].value.dump();
  EXPECT_TRUE(std::filesystem::equivalent(wm::path_from_utf8(answers[0].value.get<std::string>()), log_));
}

TEST_F(DialogFolders, CancellingIsAnsweredWithNull) {
  wm::shell::fake::FakeApp app;
  auto plugin = wm::shell::make_dialog_plugin();
  const std::wstring title = unique_title("Scegli la cartella delle build");
  std::vector<wm::shell::Answer> answers;
  auto shown = std::async(std::launch::async, [&] {
    wm::shell::Call call = wm::shell::fake::make_call(
        "plugin:dialog|open", {{"title", wm::win::narrow(title)}, {"directory", true}}, "main", answers);
    return plugin->handle(app, call);
  });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  cancel(dialog);
  ASSERT_TRUE(shown.get());
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].ok) << answers[0].error;
  EXPECT_TRUE(answers[0].value.is_null()) << answers[0].value.dump();
}

TEST_F(DialogFolders, AFolderIsChosenInTheFolderDialog) {
  FileDialogRequest request;
  request.directory = true;
  const std::wstring title = unique_title("Scegli una cartella");
  request.title = wm::win::narrow(title);
  auto shown = std::async(std::launch::async, [&] { return wm::shell::show_file_dialog(request); });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  choose(dialog, folder_.native());
  const auto answer = shown.get();
  ASSERT_TRUE(answer.ok()) << answer.error;
  ASSERT_EQ(answer.value->size(), 1u);
  EXPECT_TRUE(std::filesystem::equivalent(wm::path_from_utf8(answer.value->front()), folder_));
}

TEST_F(DialogFolders, TheDialogStartsInTheDefaultFolder) {
  FileDialogRequest request;
  const std::wstring title = unique_title("Apri");
  request.title = wm::win::narrow(title);
  request.default_path = wm::path_to_utf8(folder_);
  auto shown = std::async(std::launch::async, [&] { return wm::shell::show_file_dialog(request); });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  // A bare name is taken in the folder the dialog shows.
  choose(dialog, L"Client.txt");
  const auto answer = shown.get();
  ASSERT_TRUE(answer.ok()) << answer.error;
  ASSERT_EQ(answer.value->size(), 1u);
  EXPECT_TRUE(std::filesystem::equivalent(wm::path_from_utf8(answer.value->front()), log_));
}

TEST_F(DialogFolders, TheSaveDialogAnswersTheFileNamedInTheDefaultFolder) {
  wm::shell::fake::FakeApp app;
  auto plugin = wm::shell::make_dialog_plugin();
  const std::wstring title = unique_title("Salva la build");
  const auto target = folder_ / L"Lama dell'Abisso.build";
  std::vector<wm::shell::Answer> answers;
  auto shown = std::async(std::launch::async, [&] {
    wm::shell::Call call = wm::shell::fake::make_call(
        "plugin:dialog|save", {{"title", wm::win::narrow(title)}, {"defaultPath", wm::path_to_utf8(target)}},
        "main", answers);
    return plugin->handle(app, call);
  });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  wchar_t name[MAX_PATH] = {};
  GetWindowTextW(GetDlgItem(dialog, kFileNameBox), name, MAX_PATH);
  EXPECT_EQ(std::wstring(name), target.filename().native());
  // Open is Save here; the name the dialog was given is kept.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  ASSERT_TRUE(shown.get());
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].ok) << answers[0].error;
  ASSERT_TRUE(answers[0].value.is_string()) << answers[0].value.dump();
  EXPECT_EQ(wm::path_from_utf8(answers[0].value.get<std::string>()).filename(), target.filename());
  EXPECT_TRUE(std::filesystem::equivalent(
      wm::path_from_utf8(answers[0].value.get<std::string>()).parent_path(), folder_));
}

BOOL CALLBACK find_button(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  wchar_t cls[32] = {}, text[256] = {};
  GetClassNameW(window, cls, 32);
  GetWindowTextW(window, text, 256);
  if (std::wstring(cls) == L"Button" && found->title == text) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// Whether the dialog shows a button with this text.
bool has_button(HWND dialog, const std::wstring& text) {
  Found found{text};
  EnumChildWindows(dialog, find_button, reinterpret_cast<LPARAM>(&found));
  return found.window != nullptr;
}

TEST(MessageDialog, ConfirmingAnswersTrueAndRefusingFalseWithTheGivenLabels) {
  wm::shell::fake::FakeApp app;
  auto plugin = wm::shell::make_dialog_plugin();
  for (const bool confirm : {true, false}) {
    const std::wstring title = unique_title(confirm ? "Sostituire la build?" : "Scartare la build?");
    std::vector<wm::shell::Answer> answers;
    auto shown = std::async(std::launch::async, [&] {
      wm::shell::Call call = wm::shell::fake::make_call("plugin:dialog|message",
                                                        {{"message", "La build «Lama» esiste già."},
                                                         {"title", wm::win::narrow(title)},
                                                         {"kind", "warning"},
                                                         {"okLabel", "Sostituisci"},
                                                         {"cancelLabel", "Annulla"}},
                                                        "main", answers);
      return plugin->handle(app, call);
    });
    HWND dialog = await_dialog(title);
    ASSERT_NE(dialog, nullptr) << "no dialog came";
    // The program's manifest gives it the common controls that show labels of its own.
    EXPECT_TRUE(has_button(dialog, L"Sostituisci"));
    EXPECT_TRUE(has_button(dialog, L"Annulla"));
    PostMessageW(dialog, WM_COMMAND, confirm ? IDOK : IDCANCEL, 0);
    ASSERT_TRUE(shown.get());
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].ok) << answers[0].error;
    EXPECT_EQ(answers[0].value, confirm);
  }
}

TEST(DialogOwner, TheDialogBelongsToTheWindowThatAskedForIt) {
  wm::shell::fake::FakeApp app;
  const std::wstring title = unique_title("Scegli il file di log");
  std::atomic<HWND> main_window{nullptr};
  std::string asked_for;
  auto plugin = wm::shell::make_dialog_plugin_with([&](const std::string& label) -> void* {
    asked_for = label;
    return main_window.load();
  });
  std::vector<wm::shell::Answer> answers;
  auto shown = std::async(std::launch::async, [&] {
    // The owner lives on the dialog's thread, which runs the dialog's message loop.
    main_window = CreateWindowExW(0, L"STATIC", L"Wickmere", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    wm::shell::Call call = wm::shell::fake::make_call("plugin:dialog|open",
                                                      {{"title", wm::win::narrow(title)}}, "main", answers);
    const bool handled = plugin->handle(app, call);
    DestroyWindow(main_window);
    return handled;
  });
  HWND dialog = await_dialog(title);
  ASSERT_NE(dialog, nullptr) << "no dialog came";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main_window.load());
  cancel(dialog);
  ASSERT_TRUE(shown.get());
  EXPECT_EQ(asked_for, "main");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].value.is_null());
}

TEST(MessageDialog, AMessageIsRequired) {
  wm::shell::fake::FakeApp app;
  std::vector<wm::shell::Answer> answers;
  wm::shell::Call call =
      wm::shell::fake::make_call("plugin:dialog|message", {{"title", "Vuoto"}}, "main", answers);
  ASSERT_TRUE(wm::shell::make_dialog_plugin()->handle(app, call));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error, "invalid args `message` for command `message`: expected a text");
}

TEST(DialogRequests, ArgumentsAndAnswersTakeTheShellsForm) {
  const auto request = wm::shell::file_dialog_request(
      {{"title", "Apri"},
       {"multiple", true},
       {"directory", "yes"},
       {"defaultPath", "C:\\Build"},
       {"filters", {{{"name", "Build Files"}, {"extensions", {"build", "json", 3}}}, "bad"}}},
      false);
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.title, "Apri");
  EXPECT_TRUE(request.multiple);
  EXPECT_FALSE(request.directory) << "only a boolean true asks for a folder";
  EXPECT_EQ(request.default_path, "C:\\Build");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "Build Files");
  EXPECT_EQ(wm::shell::filter_pattern(request.filters[0].extensions), L"*.build;*.json");
  EXPECT_EQ(wm::shell::filter_pattern({"*"}), L"*.*");

  // A file to save is one file, never a folder.
  const auto save = wm::shell::file_dialog_request({{"multiple", true}, {"directory", true}}, true);
  EXPECT_TRUE(save.save);
  EXPECT_FALSE(save.multiple);
  EXPECT_FALSE(save.directory);

  EXPECT_EQ(wm::shell::file_dialog_answer({}, false), nullptr);
  EXPECT_EQ(wm::shell::file_dialog_answer({}, true), nullptr);
  EXPECT_EQ(wm::shell::file_dialog_answer({"C:\\a.txt", "C:\\b.txt"}, false), "C:\\a.txt");
  EXPECT_EQ(wm::shell::file_dialog_answer({"C:\\a.txt", "C:\\b.txt"}, true),
            nlohmann::json::array({"C:\\a.txt", "C:\\b.txt"}));
}

}  // namespace
