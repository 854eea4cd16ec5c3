// The GT7 demo's Engineering screen for 10 s on a software GL (Xvfb, Mesa's llvmpipe), once
// with WebKit's GPU path forced and once with the program's own choice (its CPU rendering
// there), in the same run: the frames the page drew and the cores its web process took.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "json/json.h"
#include "managed_display.h"
#include "support/paths.h"
#include "support/processes.h"
#include "support/run_command.h"

namespace {

namespace json = varnell_core::json;
using namespace std::chrono_literals;

// The two figures mean something only when ok is true; otherwise they stay 0 and why holds the
// reason.
struct Measure {
  double frames_per_s = 0;
  double web_cores = 0;
  bool ok = false;
  std::string why;
};

// Used both in the page's script and for this thread's sleeps, so that the frame count and the CPU
// readings cover nearly the same 10 s.
constexpr int kCountFromMs = 8000;
constexpr int kCountMs = 10'000;

// One run of the program: the Engineering screen chosen at 5 s, the page's animation frames
// counted from 8 s for 10 s while the web process's CPU time is read at both ends.
Measure measure(const std::string& rendering, const std::filesystem::path& dir) {
  // The program inherits this environment, so the variable is set before its thread starts; an
  // empty name removes it and leaves the choice to the program.
  if (rendering.empty())
    ::unsetenv("VARNELL_WEBKIT_RENDERING");
  else
    ::setenv("VARNELL_WEBKIT_RENDERING", rendering.c_str(), 1);
  const std::filesystem::path script = dir / ("drive-" + rendering + ".jsonl");
  // The temporary stream closes at the end of the statement, so the script is complete before the
  // program reads it. The click yields true, while the count yields an object with frames and ms,
  // which tells the two answers apart below.
  std::ofstream(script)
      << R"js({"at_ms":5000,"window":"main","js":"(document.querySelectorAll('.viewer-chips .chip')[2]?.click(), true)"}
{"at_ms":)js"
      << kCountFromMs
      << R"js(,"window":"main","js":"new Promise((done) => { let n = 0; const t0 = performance.now(); const tick = () => { n += 1; if (performance.now() - t0 < )js"
      << kCountMs
      << R"js() requestAnimationFrame(tick); else done({frames: n, ms: performance.now() - t0}); }; requestAnimationFrame(tick); })"}
)js";
  varnell_test::CommandOutput run;
  const auto started = std::chrono::steady_clock::now();
  // The command blocks until the program exits, hence its own thread; run may be read only after
  // the join.
  std::thread program([&] {
    run = varnell_test::run_command({(varnell_test::binary_dir() / "app" / "varnell").string(),
                                     "--data-dir", (dir / ("d-" + rendering)).string(), "--demo",
                                     "gt7", "--drive", script.string()});
  });
  pid_t web = -1;
  double cpu_start = -1, cpu_end = -1;
  std::this_thread::sleep_until(started + std::chrono::milliseconds(kCountFromMs));
  const pid_t varnell = varnell_test::child_named(::getpid(), "varnell");
  // Linux keeps 15 characters of a process name, so the last "s" is missing here. A process not
  // found leaves the readings at -1, which fails the run below.
  if (varnell > 0) web = varnell_test::child_named(varnell, "WebKitWebProces");
  if (web > 0) cpu_start = varnell_test::cpu_seconds(web);
  std::this_thread::sleep_until(started + std::chrono::milliseconds(kCountFromMs + kCountMs));
  if (web > 0) cpu_end = varnell_test::cpu_seconds(web);
  program.join();
  ::unsetenv("VARNELL_WEBKIT_RENDERING");
  Measure m;
  std::optional<json::Value> counted;
  std::size_t at = 0;
  // The last JSON line whose value is an object wins; other output is passed over, and a last line
  // without a newline is still read.
  while (at < run.out.size()) {
    const auto end = std::min(run.out.find('\n', at), run.out.size());
    if (auto line = json::parse(run.out.substr(at, end - at));
        line && line->contains("value") && line->at("value").is_object())
      counted = line->at("value");
    at = end + 1;
  }
  if (!counted || cpu_start < 0 || cpu_end < 0) {
    m.why = "no count or no web process: " + run.out.substr(0, 400) + run.err.substr(0, 400);
    return m;
  }
  // The page's own elapsed time is the divisor, as its last tick lands a little late: 600 frames
  // in 10,010 ms are 59.9 a second.
  const double ms = counted->at("ms").get<double>();
  m.frames_per_s = counted->at("frames").get<double>() * 1000.0 / ms;
  // CPU seconds per second of wall time: 25 s used over the 10 s are 2.5 cores.
  m.web_cores = (cpu_end - cpu_start) / (kCountMs / 1000.0);
  m.ok = true;
  return m;
}

double load_average() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  file >> one;
  return one;
}

void BM_EngineeringScreenOnSoftwareGl(benchmark::State& state) {
  if (!varnell_bench::managed_display().error().empty())
    return state.SkipWithError(varnell_bench::managed_display().error().c_str());
  varnell_test::TempDir dir;
  Measure gpu, chosen;
  for (auto _ : state) {
    gpu = measure("gpu", dir.path());
    chosen = measure("", dir.path());
    if (!gpu.ok || !chosen.ok) return state.SkipWithError((gpu.why + chosen.why).c_str());
  }
  state.counters["gpu_path_fps"] = gpu.frames_per_s;
  state.counters["gpu_path_web_cores"] = gpu.web_cores;
  state.counters["chosen_fps"] = chosen.frames_per_s;
  state.counters["chosen_web_cores"] = chosen.web_cores;
  // Above 1 the program's own choice drew more frames than the forced GPU path; for the cores,
  // below 1 means it used less CPU.
  state.counters["fps_ratio"] = chosen.frames_per_s / gpu.frames_per_s;
  state.counters["cores_ratio"] = chosen.web_cores / gpu.web_cores;
  state.counters["load_avg_1m"] = load_average();
}
// One iteration already starts the program twice, each run lasting at least 18 s.
BENCHMARK(BM_EngineeringScreenOnSoftwareGl)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
