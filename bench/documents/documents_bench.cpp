// The document store at its sizes: the validity pass over a 32 MiB dashboard (with the peak
// resident memory it adds), a 1 MiB save that shifts five copies, a 32 MiB load, and a
// version save and list with 30 versions stored.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/scratch_dir.h"
#include "documents/document_store.h"
#include "documents/json_document.h"
#include "documents/version_store.h"
#include "resident_memory.h"

namespace {

using namespace varnell_core;

// A dashboard of `bytes` (about): pages of widgets with channels, numbers and labels.
std::string dashboard_text(std::size_t bytes) {
  std::string out = "{\"version\":3,\"pages\":[{\"id\":\"main\",\"widgets\":[";
  // A widget is added only while more than 200 bytes are left. One takes at most about 147 at
  // these sizes, comma included, and the closing text 17, so both still fit within `bytes`.
  for (std::size_t i = 0; out.size() + 200 < bytes; ++i) {
    if (i) out += ',';
    // The doubled backslash puts a six-character JSON escape into the text, not the letter itself,
    // so a parser has an escape to read as well as a fraction and an exponent.
    out += "{\"id\":\"w" + std::to_string(i) +
           "\",\"type\":\"gauge\",\"channel\":\"motion.speed\",\"x\":" + std::to_string(i % 97) +
           ".25,\"y\":-12.5e1,\"w\":120,\"h\":80,\"label\":\"Vitesse \\u00e9\",\"show\":true,"
           "\"range\":[0,340]}";
  }
  out += "]}],\"theme\":null}";
  // Spaces after the closing brace are still valid JSON, so the padding brings the text to exactly
  // `bytes` and never past kMaxDocumentBytes when that is the size asked for.
  if (out.size() < bytes) out.append(bytes - out.size(), ' ');
  return out;
}

void BM_CheckDocument32MiB(benchmark::State& state) {
  const std::string text = dashboard_text(documents::kMaxDocumentBytes);
  // Read once the text exists, so added_kib leaves out the document's own memory. The peak is
  // reset after the build too: growing the string reallocates it, and that peak could hide the
  // check's.
  const long before = varnell_bench::status_kib("VmRSS");
  varnell_bench::reset_peak();
  for (auto _ : state) {
    auto checked = documents::check_json_document(text);
    if (!checked) state.SkipWithError("invalid");
    benchmark::DoNotOptimize(checked);
  }
  // In KiB, the unit of the status fields: 32 MiB is 32,768, so a peak of 65,536 KiB gives a
  // peak_x_size of 2.
  const double size_kib = static_cast<double>(text.size()) / 1024.0;
  // The text itself is resident throughout; the counter is the peak over the document's size.
  state.counters["peak_x_size"] =
      static_cast<double>(varnell_bench::status_kib("VmHWM")) / size_kib;
  state.counters["added_kib"] = static_cast<double>(varnell_bench::status_kib("VmHWM") - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckDocument32MiB)->Unit(benchmark::kMillisecond);

void BM_SaveDocument1MiBFiveCopies(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  const std::string text = dashboard_text(1u << 20);
  // The first save leaves the document and the next five fill its copies, so the first timed save
  // already has all five to shift.
  for (int i = 0; i < 6; ++i) (void)documents::save_document(dir.path, model::GameId::F1, text);
  for (auto _ : state) {
    auto saved = documents::save_document(dir.path, model::GameId::F1, text);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
}
BENCHMARK(BM_SaveDocument1MiBFiveCopies)->Unit(benchmark::kMillisecond);

void BM_LoadDocument32MiB(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  // Saved through the store itself, so the load finds the file as the store writes it. A failure
  // here ends the benchmark before the loop.
  if (!documents::save_document(dir.path, model::GameId::Gt7,
                                dashboard_text(documents::kMaxDocumentBytes)))
    return state.SkipWithError("cannot save");
  for (auto _ : state) {
    auto loaded = documents::load_document(dir.path, model::GameId::Gt7);
    if (!loaded) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadDocument32MiB)->Unit(benchmark::kMillisecond);

constexpr std::uint64_t kAt = 1'734'567'890'123;

void BM_VersionSaveWithThirtyStored(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  const std::string text = dashboard_text(64u << 10);
  // Goes up by one with each save and carries on into the timed loop, which starts at kAt + 30, so
  // no two versions share a time.
  std::uint64_t at = kAt;
  for (int i = 0; i < 30; ++i)
    (void)documents::version_save(dir.path, model::GameId::F1, text, "label", at++);
  for (auto _ : state) {
    auto saved = documents::version_save(dir.path, model::GameId::F1, text, "label", at++);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
}
BENCHMARK(BM_VersionSaveWithThirtyStored)->Unit(benchmark::kMillisecond);

void BM_VersionListOfThirty(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  // The smallest document keeps the cost of content out of the listing. The times run from kAt to
  // kAt + 29, all different, and the loop checks that all 30 come back.
  for (std::uint64_t i = 0; i < 30; ++i)
    (void)documents::version_save(dir.path, model::GameId::F1, "{}", "label", kAt + i);
  for (auto _ : state) {
    auto list = documents::version_list(dir.path, model::GameId::F1);
    if (list.size() != 30) state.SkipWithError("not 30");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_VersionListOfThirty)->Unit(benchmark::kMicrosecond);

}  // namespace
