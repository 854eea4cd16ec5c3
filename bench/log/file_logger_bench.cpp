// The log file's cost per record: one thread, four threads flat out (median and 99.9th
// percentile of each record's latency), and a debug record of a module target, which the
// filter refuses before anything is built.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../bridge/scratch_dir.h"
#include "log/file_logger.h"
#include "log/log.h"

namespace {

using namespace varnell_core;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTarget = "varnell_core::engine";
constexpr std::string_view kMessage = "reopening the telemetry socket after 3 failed reads";

// The file logger of a scratch folder as the process's sink while it lives.
struct InstalledLogger {
  varnell_bench::ScratchDir dir;
  log::Sink previous;
  bool ok = false;
  InstalledLogger() {
    auto logger = log::FileLogger::start(log::logs_dir(dir.path));
    if (!logger) return;
    previous = log::set_sink(log::file_logger_sink(std::move(logger).value()));
    log::set_max_level(log::Level::Debug);
    ok = true;
  }
  ~InstalledLogger() {
    if (ok) log::set_sink(std::move(previous));
    log::set_max_level(log::Level::Trace);
  }
};

double percentile_us(std::vector<double>& ns, double p) {
  if (ns.empty()) return 0;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(ns.size() - 1));
  std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(at), ns.end());
  return ns[at] / 1000.0;
}

void BM_LogRecordOneThread(benchmark::State& state) {
  InstalledLogger installed;
  if (!installed.ok) return state.SkipWithError("no logs folder");
  std::vector<double> ns;
  ns.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    log::warn(kTarget, kMessage);
    ns.push_back(static_cast<double>((Clock::now() - start).count()));
  }
  state.counters["median_us"] = percentile_us(ns, 0.5);
  state.counters["p999_us"] = percentile_us(ns, 0.999);
}
BENCHMARK(BM_LogRecordOneThread);

// The floor under the figure above: the same line appended by one bare write to a file in
// the same folder, which every record pays.
void BM_LogRecordOneThreadAnchor(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  const std::string path = (dir.path / "gt7.log").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return state.SkipWithError("no file");
  const std::string line =
      log::format_log_line(log::Level::Warn, kTarget, kMessage, std::chrono::system_clock::now());
  for (auto _ : state) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
  ::close(fd);
}
BENCHMARK(BM_LogRecordOneThreadAnchor);

void BM_LogRecordFourThreads(benchmark::State& state) {
  constexpr int kThreads = 4;
  constexpr int kRecords = 50'000;
  InstalledLogger installed;
  if (!installed.ok) return state.SkipWithError("no logs folder");
  std::vector<double> all;
  for (auto _ : state) {
    std::vector<std::vector<double>> ns(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&ns, t] {
        ns[t].reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
          const auto start = Clock::now();
          log::warn(kTarget, kMessage);
          ns[t].push_back(static_cast<double>((Clock::now() - start).count()));
        }
      });
    for (auto& thread : threads) thread.join();
    for (auto& v : ns) all.insert(all.end(), v.begin(), v.end());
  }
  state.counters["median_us"] = percentile_us(all, 0.5);
  state.counters["p999_us"] = percentile_us(all, 0.999);
  state.counters["records"] = static_cast<double>(all.size());
}
BENCHMARK(BM_LogRecordFourThreads)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FilteredDebugRecord(benchmark::State& state) {
  InstalledLogger installed;
  if (!installed.ok) return state.SkipWithError("no logs folder");
  for (auto _ : state) log::debug(kTarget, kMessage);
}
BENCHMARK(BM_FilteredDebugRecord);

}  // namespace
