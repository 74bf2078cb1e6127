// The settings a page saves, replaced on disk while another program is reading the old file.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "end_to_end/end_to_end.h"
#include "store/settings_store.h"
#include "store/store_commands.h"

namespace wm::end_to_end {
namespace {

std::string read_all(HANDLE file) {
  std::string text;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

bool save_under_way(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().filename().native().starts_with(L"settings.json.tmp")) return true;
  return false;
}

TEST(EndToEndSettings, AValueSavedWhileAReaderHoldsTheFileReplacesItOnceTheReaderLetsGo) {
  Scratch config(L"settings");
  Host host(config.path(), register_store_commands);
  host.app().states().manage(std::make_shared<SettingsStore>());

  Answer set = host.call("store_set", {{"key", "TALLOWMARK_THEME_V1"}, {"value", "ember"}});
  ASSERT_TRUE(set.ok) << set.error;
  const fs::path file = config.path() / L"settings.json";
  const std::string old_text = "{\n  \"TALLOWMARK_THEME_V1\": \"ember\"\n}";

  // Another program (a backup tool, an editor) has the file open, sharing it as readers do.
  const HANDLE reader =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // It lets go once the save has begun (its temporary file is there) or is over.
  std::atomic<bool> saved{false};
  std::string seen;
  std::thread reading([&] {
    while (!saved.load() && !save_under_way(config.path())) std::this_thread::sleep_for(5ms);
    seen = read_all(reader);
    CloseHandle(reader);
  });
  set = host.call("store_set", {{"key", "TALLOWMARK_THEME_V1"}, {"value", "frost"}});
  saved = true;
  reading.join();
  ASSERT_TRUE(set.ok) << set.error;

  EXPECT_EQ(seen, old_text) << "the reader got the whole old file";
  std::ifstream in(file, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), "{\n  \"TALLOWMARK_THEME_V1\": \"frost\"\n}");
  EXPECT_FALSE(save_under_way(config.path())) << "no temporary file is left";
  EXPECT_EQ(host.call("store_get", {{"key", "TALLOWMARK_THEME_V1"}}).value, "frost");

  // A fresh start reads the replaced file.
  Host again(config.path(), register_store_commands);
  again.app().states().manage(std::make_shared<SettingsStore>());
  EXPECT_EQ(again.call("store_get", {{"key", "TALLOWMARK_THEME_V1"}}).value, "frost");
}

}  // namespace
}  // namespace wm::end_to_end
