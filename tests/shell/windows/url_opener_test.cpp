#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "shell/plugin_app.h"
#include "shell/plugin_fakes.h"
#include "standin_support.h"

#ifndef WICKMERE_URL_HANDLER
#error "the build names the stand-in scheme handler"
#endif

namespace {

using wm::shell::fake::FakeApp;
using wm::shell::fake::make_call;

// Our stand-in registered for a scheme in this user's classes, which Windows consults before the
// machine's. Wine reads only the machine's (its class root does not take in the user's), so
// there the machine's command is replaced as well, and put back afterwards.
class SchemeHandler {
 public:
  SchemeHandler(const std::wstring& scheme, const std::filesystem::path& folder)
      : user_key_(L"Software\\Classes\\" + scheme), machine_command_(user_key_ + L"\\shell\\open\\command") {
    // For a handler C:\h.exe and a folder C:\t the command is "C:\h.exe" "C:\t" "%1". Windows puts
    // the address in place of %1, and the quotes keep it a single argument.
    const std::wstring handler = wm::path_from_utf8(WICKMERE_URL_HANDLER).native();
    const std::wstring command = L"\"" + handler + L"\" \"" + folder.native() + L"\" \"%1\"";
    // The mere presence of "URL Protocol" marks the class as an address scheme; its text is empty,
    // so the size covers just the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, user_key_.c_str(), L"URL Protocol", REG_SZ, L"", sizeof(wchar_t));
    set_command(HKEY_CURRENT_USER, command);
    wchar_t previous[2048];
    DWORD size = sizeof previous;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, machine_command_.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, previous,
                     &size) == ERROR_SUCCESS)
      machine_previous_ = previous;
    set_command(HKEY_LOCAL_MACHINE, command);
    wchar_t now[2048];
    // RegGetValueW has overwritten size with the length it found, so the buffer's full size is set
    // again.
    size = sizeof now;
    // Reads back through the merged class view and compares the text, so what counts is the
    // command that view gives, not whether each write succeeded.
    installed_ = RegGetValueW(HKEY_CLASSES_ROOT, (scheme + L"\\shell\\open\\command").c_str(), nullptr,
                              RRF_RT_REG_SZ, nullptr, now, &size) == ERROR_SUCCESS &&
                 now == command;
  }
  // Whether the system now opens the scheme with our stand-in (and no real browser).
  bool installed() const { return installed_; }
  ~SchemeHandler() {
    RegDeleteTreeW(HKEY_CURRENT_USER, user_key_.c_str());
    if (machine_previous_)
      set_command(HKEY_LOCAL_MACHINE, *machine_previous_);
    else
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, user_key_.c_str());
  }

 private:
  void set_command(HKEY root, const std::wstring& command) {
    // The registry wants bytes with the terminating null included: a command of 10 characters
    // gives (10 + 1) * 2 = 22.
    RegSetKeyValueW(root, machine_command_.c_str(), nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
  // user_key_ has to stay ahead of machine_command_, which the constructor builds from it.
  std::wstring user_key_, machine_command_;
  std::optional<std::wstring> machine_previous_;
  bool installed_ = false;
};

// The reports of the handlers started so far, once count of them are there.
std::vector<std::vector<std::string>> await_reports(const std::filesystem::path& folder, size_t count) {
  // When time runs out the reports found so far are returned, so a missing one shows in the
  // caller's checks instead of hanging the test.
  const auto until = std::chrono::steady_clock::now() + standin::kPatience;
  std::vector<std::filesystem::path> files;
  while (std::chrono::steady_clock::now() < until) {
    files.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == L".txt") files.push_back(entry.path());
    if (files.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::vector<std::string>> reports;
  for (const auto& file : files) reports.push_back(*standin::await_lines(file));
  // A report can be there while its writer still runs, so each writer is waited for; a process
  // that can't be opened, such as one already gone, is skipped.
  for (const auto& report : reports)
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(*standin::value(report, "pid")))) {
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
    }
  return reports;
}

TEST(WindowsUrlOpener, HandsAllowedAddressesToTheSchemesHandlerAndRefusesTheOthers) {
  standin::TempFolder folder(L"wickmere-opener");
  SchemeHandler https(L"https", folder.path()), mailto(L"mailto", folder.path());
  ASSERT_TRUE(https.installed() && mailto.installed());
  FakeApp app;
  auto opener = wm::shell::make_opener_plugin(false);
  std::vector<wm::shell::Answer> answers;
  auto open = [&](nlohmann::json args) {
    wm::shell::Call call = make_call("plugin:opener|open_url", std::move(args), "main", answers);
    EXPECT_TRUE(opener->handle(app, call));
    return answers.back();
  };

  struct Refused {
    nlohmann::json args;
    std::string text;
  };
  // Covers other schemes, a space, quotes that would end the quoted "%1" early, a mailto
  // attachment, and an allowed address paired with a program of the caller's choice.
  const Refused refused[] = {
      {{{"url", "file:///C:/Windows/System32/calc.exe"}},
       "Not allowed to open url file:///C:/Windows/System32/calc.exe"},
      {{{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
      {{{"url", "https://example.com/a b"}}, "Not allowed to open url https://example.com/a b"},
      {{{"url", "https://example.com/\" \"C:\\x"}}, "Not allowed to open url https://example.com/\" \"C:\\x"},
      {{{"url", "https://example.com/\"x"}}, "Not allowed to open url https://example.com/\"x"},
      {{{"url", "mailto:gilda@example.com?attach=C:\\boot.ini"}},
       "Not allowed to open url mailto:gilda@example.com?attach=C:\\boot.ini"},
      {{{"url", "https://example.com"}, {"with", "notepad"}},
       "Not allowed to open url https://example.com with notepad"},
  };
  for (const auto& r : refused) {
    const wm::shell::Answer answer = open(r.args);
    EXPECT_FALSE(answer.ok) << r.args.dump();
    EXPECT_EQ(answer.error, r.text);
  }

  const std::string trade = "https://www.pathofexile.com/trade2/search/poe2/Standard?q=Città";
  const std::string mail = "mailto:gilda@example.com?subject=Ciao";
  EXPECT_TRUE(open({{"url", trade}}).ok) << answers.back().error;
  EXPECT_TRUE(open({{"url", mail}}).ok) << answers.back().error;

  const auto reports = await_reports(folder.path(), 2);
  std::set<std::string> received;
  for (const auto& report : reports) {
    EXPECT_EQ(standin::value(report, "count"), "1") << "the address arrived as one argument";
    if (auto arg = standin::value(report, "arg")) received.insert(*arg);
  }
  // Only the two allowed addresses were handed over, each exactly as given.
  EXPECT_EQ(received, (std::set<std::string>{trade, mail}));
  // The set hides duplicates: an address opened twice would leave it unchanged but add a report,
  // so the reports are counted too.
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
