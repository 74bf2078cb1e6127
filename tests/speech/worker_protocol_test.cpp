// The parts of the voice worker's line protocol that need no process.
#include <gtest/gtest.h>

#include "speech/worker.h"

namespace wm::speech {
namespace {

// Length and both ends together reveal a cut or a changed escape without repeating the script.
TEST(WorkerProtocol, TheWindowsWorkerScriptIsKeptWhole) {
  EXPECT_EQ(kPowerShellWorkerScript.size(), 613u);
  EXPECT_TRUE(kPowerShellWorkerScript.starts_with("Add-Type -AssemblyName System.Speech;"));
  EXPECT_TRUE(kPowerShellWorkerScript.ends_with("$out.WriteLine('ERR ' + $_.Exception.Message) } }"));
}

TEST(WorkerProtocol, RepliesAreReadAfterTrimming) {
  struct Row {
    const char* line;
    std::optional<std::string> error;
  };
  // Trimming comes first: "ERR  two  " loses its trailing spaces, then the four characters "ERR ",
  // leaving " two". "ERR " trims to "ERR", which no longer has the prefix, so the whole line is
  // the message.
  for (const Row& row :
       {Row{"OK", std::nullopt}, Row{" OK\r", std::nullopt}, Row{"ERR x", "x"}, Row{"ERR  two  ", " two"},
        Row{"ERR ", "ERR"}, Row{"ok", "ok"}, Row{"", ""}, Row{"\xc3\x28", kReplyNotUtf8}})
    EXPECT_EQ(reply_error(row.line), row.error) << row.line;
}

}  // namespace
}  // namespace wm::speech
