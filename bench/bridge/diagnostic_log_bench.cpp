// diagnostic_log over a 1 GiB "gt7.log" (sparse, its last 4 MiB real lines) beside a full
// "gt7.log.1": only the answer's 2 MiB are read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/bridge.h"
#include "scratch_dir.h"

namespace {

using namespace varnell_core;

void BM_DiagnosticLog1GiB(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  const auto logs = dir.path / "logs";
  std::string lines;
  // Stops at the first line that reaches 4 MiB, so the text ends on a whole line and is at most
  // one line longer than that.
  for (int i = 0; lines.size() < (4u << 20); ++i)
    lines += "2026-01-05T14:03:07.123Z WARN  gt7::ui: record " + std::to_string(i) + " é\n";
  std::filesystem::create_directories(logs);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything is timed.
  std::ofstream(logs / "gt7.log.1", std::ios::binary) << lines;
  const int fd = ::open((logs / "gt7.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Writing at 1 GiB minus the text's length makes the file end at exactly 1 GiB. The range before
  // it is never written and reads as zeros, so the setup writes only about 4 MiB to this file.
  const off_t size = off_t{1} << 30;
  if (fd < 0 || ::pwrite(fd, lines.data(), lines.size(), size - static_cast<off_t>(lines.size())) !=
                    static_cast<ssize_t>(lines.size()))
    return state.SkipWithError("cannot write the log");
  ::close(fd);
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("diagnostic_log", json::Value::object(), dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_DiagnosticLog1GiB)->Unit(benchmark::kMillisecond);

}  // namespace
