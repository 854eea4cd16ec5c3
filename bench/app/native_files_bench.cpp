// The file and link methods of the shell's native requests: a 64 MiB text read through the
// request's own path (the dialog-chosen check, the bounded read, the UTF-8 check and the
// answer), a recording import's copy on tmpfs, and the address checks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "app/lib/state/scripted_dialogs.h"
#include "app/native/files/files_requests.h"
#include "app/native/files/import_recording.h"
#include "app/native/links/link_checks.h"
#include "json/json.h"
#include "resident_memory.h"
#include "support/native_rows.h"
#include "support/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
namespace runtime = varnell_app::lib::runtime;
namespace files = varnell_app::native::files;
namespace links = varnell_app::native::links;

// 64 << 20 is 67,108,864 bytes; the same value sizes the file and divides the peak, so the two
// stay in step.
constexpr std::size_t kTextBytes = std::size_t{64} << 20;

// The process id in the name keeps two runs at once apart. An existing directory is accepted, and
// the caller removes it at its end.
fs::path make_scratch_dir(const fs::path& base, const char* name) {
  const fs::path dir = base / (std::string(name) + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Repeats one 28-byte line and cuts the last copy to reach exactly the size asked for: 64 MiB
// takes 2,396,745 whole lines and the 4 bytes "lap,". The line is plain ASCII, so a cut at any
// byte still leaves valid UTF-8.
void write_text(const fs::path& file, std::size_t bytes) {
  std::string line = "lap,time,fuel,1:42.315,12.5\n";
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) text.append(line, 0, std::min(line.size(), bytes - text.size()));
  std::FILE* out = std::fopen(file.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

void BM_ReadTextFile64MiB(benchmark::State& state) {
  const fs::path dir = make_scratch_dir(fs::temp_directory_path(), "varnell-read-bench");
  const fs::path file = dir / "big.csv";
  write_text(file, kTextBytes);
  varnell_test::ShellFixture f(dir / "data");
  // Takes the place of the user's choice in a dialog; it must be the same path string that the
  // request sends below.
  f.shell->file_access.record_readable_path(file.string());
  auto rt = runtime::Runtime::start({1, 1}).value();
  const json::Value params = json::Value::object({{"path", file.string()}});
  long peak_rise_kib = 0;
  for (auto _ : state) {
    // The resident size is read before the peak mark is reset, so each round's rise is its own and
    // not left over from an earlier one.
    const long before = varnell_bench::status_kib("VmRSS");
    varnell_bench::reset_peak();
    std::promise<varnell_core::bridge::BridgeOutcome> answer;
    // The coroutine takes references as parameters and captures nothing, so it doesn't depend on
    // the closure object. What they refer to must outlive the task; waiting on the future below
    // holds this scope open until the answer is set.
    auto task = [](runtime::Runtime& r, varnell_app::lib::state::Shell& s, const json::Value& p,
                   std::promise<varnell_core::bridge::BridgeOutcome>& out) -> runtime::Task<void> {
      out.set_value(co_await varnell_test::call_native_row(files::files_requests(), r, s,
                                                           "read_text_file", p));
    };
    runtime::spawn(*rt, task(*rt, *f.shell, params, answer));
    auto outcome = answer.get_future().get();
    if (outcome.kind != varnell_core::bridge::BridgeOutcome::Kind::Value)
      state.SkipWithError(outcome.error.c_str());
    benchmark::DoNotOptimize(outcome);
    peak_rise_kib = std::max(peak_rise_kib, varnell_bench::status_kib("VmHWM") - before);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
  // The rise is in KiB: 131,072 KiB over the 64 MiB file gives 2.0.
  state.counters["peak_over_file"] =
      static_cast<double>(peak_rise_kib) * 1024.0 / static_cast<double>(kTextBytes);
  rt->stop();
  fs::remove_all(dir);
}
// The read runs on a worker while this thread waits, so wall time is the figure that counts.
BENCHMARK(BM_ReadTextFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportRecordingTmpfs(benchmark::State& state) {
  // Without /dev/shm the copy falls back to the temporary directory, and the figure may then
  // include a disk.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = make_scratch_dir(base, "varnell-import-bench");
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const fs::path source = dir / "source.gt7rec";
  write_text(source, bytes);
  const fs::path folder = dir / "imported";
  for (auto _ : state) {
    auto copied = files::import_recording_at(source, folder, 1);
    if (!copied) state.SkipWithError(copied.error().c_str());
    // Deleting the copy is not timed, and it lets each round start without the target folder.
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  fs::remove_all(dir);
}
BENCHMARK(BM_ImportRecordingTmpfs)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckOnlineUrl(benchmark::State& state) {
  const std::string address = "https://varnell.example/en/dashboard?from=settings#team";
  for (auto _ : state)
    benchmark::DoNotOptimize(links::check_online_url(address, "varnell.example"));
}
BENCHMARK(BM_CheckOnlineUrl);

void BM_CheckBugReportUrl(benchmark::State& state) {
  // A long report address: the reader walks every byte once.
  const std::string address =
      "https://varnell.example/en/report-bug?app=1.4.2&os=linux&text=" + std::string(2000, 'a');
  for (auto _ : state)
    benchmark::DoNotOptimize(links::check_bug_report_url(address, "varnell.example"));
}
BENCHMARK(BM_CheckBugReportUrl);

void BM_CheckSupportUrl(benchmark::State& state) {
  const std::string address = "https://chat.whatsapp.com/AbCdEfGhIjKlMnOp";
  for (auto _ : state) benchmark::DoNotOptimize(links::check_support_url(address));
}
BENCHMARK(BM_CheckSupportUrl);

}  // namespace
