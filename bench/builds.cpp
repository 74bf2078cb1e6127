// Cost of listing a build folder of 200 .build files against a bare fstatat() walk of the same
// folder (the listing also opens and reads each file for its author and ascendancy), and of a
// warm pob_calc round trip through the engine against a raw echo through a LuaJIT child over
// the same pipes (the difference is the JSON framing and the stand-in's XML reading).
//
// The files live in a private temporary folder that is removed at the end. The engine is the
// one the test build lays out beside the program (build-test/pob).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "builds/build_files.h"
#include "builds/engine.h"
#include "core/linux/child_spawn.h"

namespace {

namespace fs = std::filesystem;
using wm::builds::Clock;

fs::path g_dir;

const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<PathOfBuilding2>
  <Build level="61" className="Ranger" ascendClassName="Deadeye" mainSocketGroup="1">
    <PlayerStat stat="Life" value="2417"/>
    <PlayerStat stat="CombinedDPS" value="48211.6"/>
    <PlayerStat stat="FireResist" value="75"/>
  </Build>
  <Skills activeSkillSet="1">
    <SkillSet id="1">
      <Skill enabled="true" label="">
        <Gem nameSpec="Lightning Arrow" enabled="true" gemId="Metadata/Items/Gems/SkillGemLightningArrow"/>
        <Gem nameSpec="Fork" enabled="true" gemId="Metadata/Items/Gems/SupportGemFork"/>
      </Skill>
    </SkillSet>
  </Skills>
</PathOfBuilding2>)";

void BM_FstatatWalk(benchmark::State& state) {
  for (auto _ : state) {
    DIR* d = ::opendir(g_dir.c_str());
    int n = 0;
    while (const dirent* e = ::readdir(d)) {
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) ++n;
    }
    ::closedir(d);
    benchmark::DoNotOptimize(n);
  }
}

void BM_ListBuildFiles(benchmark::State& state) {
  for (auto _ : state) {
    auto listed = wm::builds::list_build_files(g_dir.string());
    benchmark::DoNotOptimize(listed);
  }
}

void BM_RawLuajitEcho(benchmark::State& state) {
  const fs::path script = g_dir / "echo.lua";
  std::ofstream(script)
      << "for l in io.stdin:lines() do io.stdout:write('CWPOB ', l, '\\n') io.stdout:flush() end\n";
  auto started = wm::builds::start_engine_child({WICKMERE_LUAJIT, script, g_dir});
  auto& child = *std::get<0>(started);
  const nlohmann::json line = {{"id", 1}, {"xml", kXml}};
  const std::string request = line.dump() + "\n";
  for (auto _ : state) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    child.write_all(request, deadline);
    auto answer = wm::builds::read_answer(child, deadline);
    benchmark::DoNotOptimize(answer);
  }
  wm::builds::kill_pid(child.pid());
  child.reap();
}

void BM_WarmPobCalc(benchmark::State& state) {
  wm::builds::EngineOptions options;
  options.locate_folder = [] { return std::variant<fs::path, std::string>(fs::path(WICKMERE_POB_FOLDER)); };
  wm::builds::PobEngine engine(options);
  auto first = engine.calc_blocking(kXml, std::nullopt);
  if (!first.value) state.SkipWithError(first.error.c_str());
  for (auto _ : state) {
    auto answer = engine.calc_blocking(kXml, std::nullopt);
    benchmark::DoNotOptimize(answer);
  }
}

BENCHMARK(BM_FstatatWalk);
BENCHMARK(BM_ListBuildFiles);
BENCHMARK(BM_RawLuajitEcho);
BENCHMARK(BM_WarmPobCalc);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  wm::ignore_sigpipe();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wickmere-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_dir = dir;
  // 200 build files of a few kilobytes, as the planner saves them.
  for (int i = 0; i < 200; ++i) {
    std::ofstream out(g_dir / ("Build " + std::to_string(i) + ".build"));
    out << R"({"name":"Build )" << i << R"(","author":"  Player )" << i % 7
        << R"(  ","ascendancy":"Titan2","passives":[)";
    for (int p = 0; p < 120; ++p) out << (p ? "," : "") << R"({"id":"node)" << p << R"(","weapon_set":1})";
    out << "]}";
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.ns;
  if (t.count("BM_FstatatWalk") && t.count("BM_ListBuildFiles"))
    std::printf("list_build_files (200 files): %.0f us, fstatat walk: %.0f us, ratio %.1fx\n",
                t["BM_ListBuildFiles"] / 1e3, t["BM_FstatatWalk"] / 1e3,
                t["BM_ListBuildFiles"] / t["BM_FstatatWalk"]);
  if (t.count("BM_RawLuajitEcho") && t.count("BM_WarmPobCalc"))
    std::printf("warm pob_calc: %.0f us, raw luajit echo: %.0f us, ratio %.1fx\n", t["BM_WarmPobCalc"] / 1e3,
                t["BM_RawLuajitEcho"] / 1e3, t["BM_WarmPobCalc"] / t["BM_RawLuajitEcho"]);

  std::error_code ec;
  fs::remove_all(g_dir, ec);
  return 0;
}
