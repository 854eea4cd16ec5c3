// One write permit taken and given back: what the shell's router adds to every request. The
// gate is one per process, so eight threads show what its count costs when shared.
#include <benchmark/benchmark.h>

#include "gate/app_data_gate.h"

namespace {

using namespace varnell_core;

void BM_PermitAndRelease(benchmark::State& state) {
  static const auto gate = gate::AppDataGate::create();
  for (auto _ : state) {
    auto permit = gate::enter_app_data_write(gate);
    benchmark::DoNotOptimize(permit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PermitAndRelease)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
