// The session writer: one 90 s lap at 60 Hz (5,400 samples, a live trace of 48 channels and
// its analysis) from its `Lap` message to its "saved" notice through the writer thread
// (target: 120 ms median); a journal of 20 such laps written to "gt7.pending.json" and read
// back (targets: 2 s each), the read's peak memory above what the process held before it
// against the journal's size (target: at most 3 times). While another connection holds
// "gt7.db" locked, a lap from its `Lap` message to the journal through the writer thread
// (target: 200 ms at most), beside the bare journal write of the same queue.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "analysis/analyse_lap.h"
#include "bench_time.h"
#include "engine/writer/journal.h"
#include "engine/writer/writer_thread.h"
#include "resident_memory.h"
#include "storage/db/session_database.h"
#include "storage/lap_samples_fixture.h"
#include "util/atomic_file.h"

namespace {

using namespace varnell_core;
namespace w = engine::writer;
using varnell_bench::BenchDir;

// Counts "saved" notices; the bench waits for the next one.
class SavedHost final : public engine::host::EngineHost {
 public:
  void frame(const normalized::Frame&) override {}
  void session(const session::records::SessionSnapshot&) override {}
  void meta(const engine::events::MetaChannels&) override {}
  void status(const model::EngineStatus&) override {}
  void notice(const engine::events::Notice& notice) override {
    const auto* p = std::get_if<engine::events::Notice::Persistence>(&notice.body);
    if (!p || p->state != engine::events::PersistenceState::Saved) return;
    {
      std::lock_guard lock(mutex_);
      ++saved_;
    }
    ready_.notify_all();
  }
  void tracks(const std::vector<engine::events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const model::EngineerCall&) override {}

  void wait_for(std::uint64_t count) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return saved_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::uint64_t saved_ = 0;
};

w::Lap lap_message(int number) {
  static const auto samples = varnell_bench::lap_samples();
  static const auto trace = varnell_bench::live_trace();
  static const auto analysis = analysis::analyse_lap(trace, 1, 90'000, true, 2.5);
  w::Lap lap;
  lap.id = "s1";
  lap.lap.lapId = "lap-" + std::to_string(number);
  lap.lap.number = number;
  lap.lap.timeMs = 90'000 + number;
  lap.lap.valid = true;
  lap.lap.hasSamples = lap.lap.hasTrace = true;
  lap.lap.sectorTimes = {30'000.0, 30'000.0, 30'000.0};
  lap.completed_ms = 1'767'225'600'000 + number;
  lap.samples = samples;
  lap.trace = storage::laps::LapDetail{trace, analysis};
  return lap;
}

void BM_WriterLapToSaved(benchmark::State& state) {
  BenchDir dir;
  auto host = std::make_shared<SavedHost>();
  auto link = w::spawn_session_writer(dir.path / "gt7.db", host).value();
  link->send(w::Session{"s1", 24, "Car", std::nullopt, "Track"});
  host->wait_for(1);
  std::uint64_t saved = 1;
  int number = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w::Lap lap = lap_message(++number);
    state.ResumeTiming();
    link->send(std::move(lap));
    host->wait_for(++saved);
  }
  link->close_and_join();
}
BENCHMARK(BM_WriterLapToSaved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Polls the journal until a new version of it names `lap_id`.
void wait_for_journal(const std::filesystem::path& path, const std::string& lap_id, ino_t& seen) {
  const std::string key = "\"lapId\":\"" + lap_id + "\"";
  for (;;) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_ino != seen) {
      // The newest lap is the last (under 2 MiB), its id near its start: the tail will do.
      std::ifstream in(path, std::ios::binary);
      const auto size = static_cast<std::streamoff>(st.st_size);
      const std::streamoff tail = std::min<std::streamoff>(size, 4 << 20);
      in.seekg(size - tail);
      std::string text(static_cast<std::size_t>(tail), '\0');
      in.read(text.data(), tail);
      if (text.find(key) != std::string::npos) {
        seen = st.st_ino;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

constexpr int kOutageLaps = 10;

// The database locked from the start: every lap goes to the journal, whose queue grows by one
// lap (about 0.9 MiB of journal) per iteration.
void BM_JournalDuringOutage(benchmark::State& state) {
  BenchDir dir;
  auto locker = storage::db::open_database(dir.path / "gt7.db").value();
  if (!locker.execute_batch("BEGIN EXCLUSIVE")) state.SkipWithError("BEGIN EXCLUSIVE");
  auto host = std::make_shared<SavedHost>();
  auto link = w::spawn_session_writer(dir.path / "gt7.db", host).value();
  link->send(w::Session{"s1", 24, "Car", std::nullopt, "Track"});
  const auto journal = dir.path / "gt7.pending.json";
  ino_t seen = 0;
  int number = 0;
  double slowest_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w::Lap lap = lap_message(++number);
    const std::string id = lap.lap.lapId;
    state.ResumeTiming();
    const auto sent = std::chrono::steady_clock::now();
    link->send(std::move(lap));
    wait_for_journal(journal, id, seen);
    slowest_ms = std::max(slowest_ms, varnell_bench::seconds_since(sent) * 1000);
  }
  state.counters["slowestMs"] = slowest_ms;
  (void)locker.execute_batch("ROLLBACK");
  link->close_and_join();
}
BENCHMARK(BM_JournalDuringOutage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kOutageLaps);

// The anchor: the same growing queue written as the journal directly.
void BM_JournalDuringOutageAnchor(benchmark::State& state) {
  BenchDir dir;
  std::deque<w::StorageMsg> queue;
  queue.push_back(w::Session{"s1", 24, "Car", std::nullopt, "Track"});
  int number = 0;
  for (auto _ : state) {
    state.PauseTiming();
    queue.push_back(lap_message(++number));
    state.ResumeTiming();
    auto text = w::write_journal(queue).value();
    if (!util::write_file_atomic(dir.path / "gt7.pending.json", text, 0))
      state.SkipWithError("write_file_atomic");
  }
}
BENCHMARK(BM_JournalDuringOutageAnchor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kOutageLaps);

std::deque<w::StorageMsg> twenty_laps() {
  std::deque<w::StorageMsg> queue;
  for (int i = 1; i <= 20; ++i) queue.push_back(lap_message(i));
  return queue;
}

void BM_Journal20LapsWrite(benchmark::State& state) {
  BenchDir dir;
  const auto queue = twenty_laps();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = w::write_journal(queue).value();
    bytes = text.size();
    if (!util::write_file_atomic(dir.path / "gt7.pending.json", text, 0))
      state.SkipWithError("write_file_atomic");
  }
  state.counters["journalMiB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Journal20LapsWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The file read whole and parsed: the peak counts the text too.
void BM_Journal20LapsRead(benchmark::State& state) {
  BenchDir dir;
  const auto path = dir.path / "gt7.pending.json";
  std::size_t size = 0;
  {
    const std::string text = w::write_journal(twenty_laps()).value();
    size = text.size();
    if (!util::write_file_atomic(path, text, 0)) state.SkipWithError("write_file_atomic");
  }
  double peak_ratio = 0;
  for (auto _ : state) {
    varnell_bench::reset_peak();
    const long before = varnell_bench::status_kib("VmRSS");
    {
      // As the writer reads it: the file's size reserved, then read whole.
      std::string text(std::filesystem::file_size(path), '\0');
      std::ifstream(path, std::ios::binary)
          .read(text.data(), static_cast<std::streamsize>(text.size()));
      auto read = w::read_journal(text);
      if (!read || read->size() != 20) state.SkipWithError("read_journal");
      benchmark::DoNotOptimize(read);
      const long peak = varnell_bench::status_kib("VmHWM");
      peak_ratio = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(size);
    }
  }
  state.counters["journalMiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["peakOverSize"] = peak_ratio;
}
BENCHMARK(BM_Journal20LapsRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
