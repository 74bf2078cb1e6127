// A host that starts one engine (the fake, in the folder given) and then waits to be killed:
// it prints the engine's process id once the engine has answered ready.
#include <windows.h>

#include <filesystem>
#include <string>

#include "builds/engine_process.h"
#include "windows/child_stdio.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder(argv[1]);
  auto started = wm::builds::start_engine_child(
      {wm::builds::engine_program(folder), folder / L"pob_server.lua", folder / L"src"});
  auto* child = std::get_if<std::unique_ptr<wm::builds::EngineChild>>(&started);
  if (!child) return 3;
  const auto ready = (*child)->read_line(wm::builds::Clock::now() + std::chrono::minutes(5));
  if (ready.kind != wm::builds::LineRead::Kind::Line) return 4;
  const std::string line = std::to_string((*child)->pid()) + "\n";
  wm::testing::put_stdout(line);
  Sleep(INFINITE);
  return 0;
}
