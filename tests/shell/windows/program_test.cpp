// GetCurrentThreadStackLimits is a Windows 8 interface.
#define _WIN32_WINNT 0x0A00
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crash_log.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "shell/windows/context_thread.h"
#include "shell/windows/window_icon.h"
#include "standin_support.h"

#ifndef WICKMERE_PROGRAM_STANDIN
#error "the build names the program stand-in"
#endif

namespace {

// The resource types, in their wide form (the plain names are the ANSI ones in this build).
const wchar_t* const kIconType = MAKEINTRESOURCEW(3);
const wchar_t* const kIconGroupType = MAKEINTRESOURCEW(14);
const wchar_t* const kManifestType = MAKEINTRESOURCEW(24);

std::filesystem::path standin_program() { return wm::path_from_utf8(WICKMERE_PROGRAM_STANDIN); }

// The program's file loaded for its resources only.
class ResourceModule {
 public:
  ResourceModule()
      : module_(LoadLibraryExW(standin_program().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }
  std::string bytes(const wchar_t* type, int id) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) return {};
    HGLOBAL data = LoadResource(module_, found);
    const auto* start = static_cast<const char*>(LockResource(data));
    return start ? std::string(start, SizeofResource(module_, found)) : std::string();
  }

 private:
  HMODULE module_;
};

TEST(WindowsProgram, IsAGuiSubsystemProgram) {
  std::ifstream in(standin_program(), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, file.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  ASSERT_LT(static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), file.size());
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  // A console program would get a console window of its own when started from the desktop.
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(WindowsProgram, CarriesTheIconGroupOfSixPngImages) {
  ResourceModule module;
  ASSERT_NE(module.get(), nullptr);
  const std::string group = module.bytes(kIconGroupType, wm::shell::kIconGroupId);
  // The group: a 6-byte header, then one 14-byte entry per image.
  ASSERT_GE(group.size(), 6u);
  const auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(group[at]) | static_cast<uint8_t>(group[at + 1]) << 8);
  };
  ASSERT_EQ(u16(4), 6u);
  ASSERT_EQ(group.size(), 6u + 6 * 14);
  const unsigned sides[] = {16, 24, 32, 48, 64, 256};
  for (size_t i = 0; i < 6; ++i) {
    const size_t entry = 6 + i * 14;
    const unsigned side = static_cast<uint8_t>(group[entry]) == 0 ? 256 : static_cast<uint8_t>(group[entry]);
    EXPECT_EQ(side, sides[i]);
    EXPECT_EQ(u16(entry + 6), 32u) << "bits per pixel of image " << i;
    const std::string image = module.bytes(kIconType, static_cast<int>(u16(entry + 12)));
    EXPECT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n")) << "image " << i << " is not a PNG";
  }
  // And the system loads it at the standard icon size.
  const int side = wm::shell::icon_side(GetSystemMetrics(SM_CXICON));
  HANDLE icon =
      LoadImageW(module.get(), MAKEINTRESOURCEW(wm::shell::kIconGroupId), IMAGE_ICON, side, side, 0);
  ASSERT_NE(icon, nullptr);
  DestroyIcon(static_cast<HICON>(icon));
}

TEST(WindowsProgram, TheDefaultWindowIconIsLoadedAtTheSystemIconSize) {
  standin::TempFolder folder(L"wickmere-icon");
  const auto report = folder.path() / L"report.txt";
  _wputenv_s(L"WICKMERE_STANDIN_REPORT", report.c_str());
  HANDLE program = standin::start(standin_program(), {L"icon"});
  _wputenv_s(L"WICKMERE_STANDIN_REPORT", L"");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(standin::finish(program), 0u);
  const auto lines = standin::await_lines(report);
  ASSERT_TRUE(lines);
  const std::string expected = *standin::value(*lines, "expected");
  EXPECT_EQ(standin::value(*lines, "icon"), expected + "x" + expected);
}

TEST(WindowsProgram, IconMetricsBelowOneMeanThirtyTwo) {
  const std::pair<int, int> cases[] = {{0, 32}, {-1, 32}, {16, 16}, {32, 32}, {48, 48}};
  for (const auto& [metric, side] : cases) EXPECT_EQ(wm::shell::icon_side(metric), side) << metric;
}

std::wstring version_string(const std::vector<char>& info, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = L"\\StringFileInfo\\000004b0\\" + name;
  if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || value == nullptr) return L"(none)";
  return std::wstring(static_cast<const wchar_t*>(value),
                      wcsnlen(static_cast<const wchar_t*>(value), length));
}

TEST(WindowsProgram, CarriesTheVersionInformation) {
  const std::wstring file = standin_program().native();
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, 12u << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, 12u << 16);

  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0000);
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04B0);

  const std::pair<const wchar_t*, const wchar_t*> strings[] = {{L"CompanyName", L"cinderwell"},
                                                               {L"FileDescription", L"Wickmere"},
                                                               {L"FileVersion", L"1.0.12"},
                                                               {L"ProductName", L"Wickmere"},
                                                               {L"ProductVersion", L"1.0.12"}};
  for (const auto& [name, expected] : strings)
    EXPECT_EQ(version_string(info, name), expected) << wm::win::narrow(name);
}

TEST(WindowsProgram, CarriesTheCommonControlsManifest) {
  ResourceModule module;
  ASSERT_NE(module.get(), nullptr);
  const std::string manifest = module.bytes(kManifestType, 1);
  ASSERT_FALSE(manifest.empty());
  for (const char* part :
       {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
        "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST(ProcessRestart, StartsTheProgramAgainWithItsArgumentsAndEnds) {
  standin::TempFolder folder(L"wickmere-restart");
  const auto report = folder.path() / L"report.txt";
  const std::wstring identifier =
      L"com.cinderwell.wickmere-restart-" + std::to_wstring(GetCurrentProcessId());
  const std::vector<std::wstring> arguments = {L"restart",
                                               identifier,
                                               L"C:\\Users\\Игорь\\Документы",
                                               L"città con spazi",
                                               L"virgolette \"dentro\"",
                                               L"barra\\",
                                               L"",
                                               L"--automation"};
  _wputenv_s(L"WICKMERE_STANDIN_REPORT", report.c_str());
  HANDLE first = standin::start(standin_program(), arguments);
  _wputenv_s(L"WICKMERE_STANDIN_REPORT", L"");
  ASSERT_NE(first, nullptr);
  // This one ends; the one it started reports.
  EXPECT_EQ(standin::finish(first), 0u);
  const auto lines = standin::await_lines(report);
  ASSERT_TRUE(lines) << "the program was not started again";
  ASSERT_EQ(standin::value(*lines, "error"), std::nullopt) << *standin::value(*lines, "error");
  std::vector<std::string> expected;
  for (const auto& argument : arguments) expected.push_back(wm::win::narrow(argument));
  EXPECT_EQ(standin::values(*lines, "arg"), expected);
  EXPECT_TRUE(
      std::filesystem::equivalent(wm::path_from_utf8(*standin::value(*lines, "program")), standin_program()));
  // The lock was let go: the new process is the first instance, not a second launch.
  EXPECT_EQ(standin::value(*lines, "role"), "first");
  // And it ends too before the test does.
  if (HANDLE again = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(*standin::value(*lines, "pid")))) {
    WaitForSingleObject(again, INFINITE);
    CloseHandle(again);
  }
}

TEST(ContextThread, RunsTheWorkOnANamedThreadWithAnEightMebibyteStack) {
  DWORD caller = GetCurrentThreadId(), worker = caller;
  ULONG_PTR low = 0, high = 0;
  std::wstring name;
  EXPECT_TRUE(wm::shell::run_on_context_thread("gen-context", [&] {
    worker = GetCurrentThreadId();
    GetCurrentThreadStackLimits(&low, &high);
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &description)) && description != nullptr) {
      name = description;
      LocalFree(description);
    }
  }));
  EXPECT_NE(worker, caller);
  EXPECT_GE(high - low, wm::shell::kContextStackBytes);
  EXPECT_EQ(name, L"gen-context");
}

TEST(ContextThread, AFaultThereIsLoggedAndReportedToTheCaller) {
  standin::TempFolder appdata(L"wickmere-context-fault");
  const wchar_t* saved = _wgetenv(L"APPDATA");
  const std::wstring previous = saved ? saved : L"";
  _wputenv_s(L"APPDATA", appdata.path().c_str());
  const bool ok =
      wm::shell::run_on_context_thread("gen-context", [] { wm::fault("the asset table is broken"); });
  _wputenv_s(L"APPDATA", previous.c_str());
  EXPECT_FALSE(ok);
  std::ifstream in(appdata.path() / L"Wickmere" / L"logs" / L"crash.txt", std::ios::binary);
  const std::string crash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(crash.find("the asset table is broken"), std::string::npos) << crash;
}

TEST(ContextThread, AThreadThatCannotStartIsAFaultWithTheSystemsReason) {
  // No address space holds a stack this large.
  try {
    wm::shell::run_on_context_thread(
        "gen-context", [] {}, size_t{1} << 62);
    FAIL() << "the thread started";
  } catch (const wm::Fault& f) {
    const std::string text = f.what();
    EXPECT_TRUE(text.starts_with("unable to create thread with 8MiB stack: ")) << text;
    EXPECT_GT(text.size(), std::strlen("unable to create thread with 8MiB stack: "));
  }
}

}  // namespace
