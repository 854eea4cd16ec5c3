// Method selection of the request entry: runs once per request from every window, the
// overlay server and the peer link, so it must stay a few nanoseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/method_index.h"

namespace {

void BM_FindMethod(benchmark::State& state) {
  // Known names of two lengths and names that miss at each stage.
  const std::vector<std::string> names = {"games", "registry", "registrx", "ga",
                                          "a_name_that_is_far_too_long_to_be_known"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnell_core::bridge::find_method(names[i]));
    i = (i + 1) % names.size();
  }
}
BENCHMARK(BM_FindMethod);

}  // namespace
