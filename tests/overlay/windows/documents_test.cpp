// The game's configuration under a Documents folder whose name the ANSI code page cannot hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/paths.h"
#include "overlay/overlay_commands.h"
#include "test_env.h"

namespace {

TEST(GameConfiguration, IsReadUnderADocumentsFolderOfAnyName) {
  wm::testing::TempEnv env;
  const auto documents = env.root() / L"Документы";
  wm::testing::write_file(documents / "My Games" / "Path of Exile 2" / "poe2_production_Config.ini",
                          "[DISPLAY]\r\nfullscreen=true\r\nborderless_windowed_fullscreen=false\r\n");
  EXPECT_TRUE(wm::game_in_exclusive_fullscreen(wm::path_to_utf8(documents), {}, "poe2"));
  EXPECT_FALSE(wm::game_in_exclusive_fullscreen(wm::path_to_utf8(env.root() / L"Мои документы"), {}, "poe2"));
}

}  // namespace
