// One write permit taken and given back: what the shell's router adds to every request.
#include <benchmark/benchmark.h>

#include "gate/app_data_gate.h"

namespace {

using namespace varnell_core;

void BM_PermitAndRelease(benchmark::State& state) {
  const auto gate = gate::AppDataGate::create();
  for (auto _ : state) {
    auto permit = gate::enter_app_data_write(gate);
    benchmark::DoNotOptimize(permit);
  }
}
BENCHMARK(BM_PermitAndRelease);

}  // namespace
