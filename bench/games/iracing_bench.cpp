// iRacing: one live poll of the demo image (12 drivers, the session info already parsed, a
// new tick each time so that every poll copies and parses the buffer), and the parse of the
// demo's session-info text.
#include <benchmark/benchmark.h>

#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/iracing/iracing_memory.h"
#include "platform/shared_memory.h"
#include "support/iracing_images.h"

namespace {

using namespace varnell_core::games::iracing;
using varnell_core::games::iracing::demo::demo_iracing_session_info;

void BM_IracingPollDemoImage(benchmark::State& state) {
  varnell_core::platform::InMemoryView view(varnell_test::demo_iracing_image());
  IracingReaderState reader;
  auto first = poll_iracing_memory(reader, view);
  if (!first || !first->standings || first->standings->size() != 12)
    state.SkipWithError("the demo image gives no frame of 12 standings");
  std::int32_t tick = 1'000;
  for (auto _ : state) {
    varnell_test::put_i32(view.bytes(), varnell_test::iracing_header::tick(0), ++tick);
    benchmark::DoNotOptimize(poll_iracing_memory(reader, view));
  }
}
BENCHMARK(BM_IracingPollDemoImage);

void BM_IracingSessionInfoDemoText(benchmark::State& state) {
  const std::string_view text = demo_iracing_session_info();
  for (auto _ : state) benchmark::DoNotOptimize(parse_iracing_session_info(text));
}
BENCHMARK(BM_IracingSessionInfoDemoText);

}  // namespace
