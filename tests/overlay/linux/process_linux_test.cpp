#include "overlay/linux/process_linux.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

using namespace wm::overlay::linux_proc;
using namespace std::string_literals;

TEST(ProcessExecutable, FromTheCommandLine) {
  const std::optional<std::string> loader = "/usr/lib/wine/wine64-preloader";
  const std::optional<std::string> native = "/usr/bin/gedit";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
    std::optional<std::string> expected;
  } cases[] = {
      // A loader with the program as an argument.
      {{"/usr/bin/wine64-preloader", "C:\\PoE\\PathOfExile_x64.exe", "--flag"},
       native,
       "C:\\PoE\\PathOfExile_x64.exe"},
      {{"wine", "--", "Z:\\home\\p\\PathOfExile.EXE"}, std::nullopt, "Z:\\home\\p\\PathOfExile.EXE"},
      // A loader that rewrote its arguments shows the program first.
      {{"C:\\Program Files\\PoE2\\PathOfExile_x64.exe"},
       loader,
       "C:\\Program Files\\PoE2\\PathOfExile_x64.exe"},
      {{"C:\\Tools\\thing.exe"}, native, "C:\\Tools\\thing.exe"},
      // A loader with no program: its own image.
      {{"wine64", "--version"}, loader, loader},
      // Anything else: the process image, whatever its arguments say.
      {{"/usr/bin/gedit", "notes.exe"}, native, native},
      {{}, native, native},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(executable_from(c.args, c.link), c.expected) << c.args.size();
}

TEST(ProcessFiles, Parsers) {
  EXPECT_EQ(split_nul("a\0bc\0"s), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(split_nul("a\0bc"s), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(effective_uid_from_status("Name:\tx\nUid:\t1000\t0\t0\t0\nGid:\t1\n"), 0u);
  EXPECT_EQ(effective_uid_from_status("Uid:\t1000\t1001\t0\t0"), 1001u);
  EXPECT_FALSE(effective_uid_from_status("Uid:\tx\n").has_value());
  EXPECT_FALSE(effective_uid_from_status("Gid:\t1\t1\n").has_value());

  EXPECT_EQ(wine_prefix_from_environ("A=1\0WINEPREFIX=/p/pfx\0HOME=/h\0"s), "/p/pfx");
  EXPECT_EQ(wine_prefix_from_environ("STEAM_COMPAT_DATA_PATH=/s/compatdata/9/\0HOME=/h\0"s),
            "/s/compatdata/9/pfx");
  EXPECT_EQ(wine_prefix_from_environ("HOME=/h\0"s), "/h/.wine");
  EXPECT_FALSE(wine_prefix_from_environ("WINEPREFIXX=/no\0"s).has_value());
  EXPECT_EQ(environ_value("WINEPREFIXX=/no\0WINEPREFIX=/yes"s, "WINEPREFIX"), "/yes");
}

TEST(Utf8, InvalidBytesAreReplaced) {
  EXPECT_EQ(wm::text::utf8_lossy("Path of Exile 2"), "Path of Exile 2");
  EXPECT_EQ(wm::text::utf8_lossy("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(wm::text::utf8_lossy("a\xff"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(wm::text::utf8_lossy("\xe2\x82"), "\xEF\xBF\xBD");
}

}  // namespace
