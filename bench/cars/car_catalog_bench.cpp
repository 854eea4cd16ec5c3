// The car catalogue's load as `app_info` calls it on every request: with no override file
// (one file-system lookup) and with one already published, where a plain `load` still
// reads and parses the file and takes the publishing lock each time, and
// `load_until_published` reads one atomic. Eight threads show what the calls share.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include "bridge/scratch_dir.h"
#include "cars/car_catalog.h"
#include "log/log.h"

namespace {

namespace cars = varnell_core::cars;

struct CatalogRig {
  varnell_bench::ScratchDir empty;
  varnell_bench::ScratchDir with_file;
  cars::CarCatalog missing{cars::built_in_cars()};
  cars::CarCatalog published{cars::built_in_cars()};
  CatalogRig() {
    std::ofstream(with_file.path / "cars.override.json")
        << R"({"5000":{"name":"New Car '26","maker":"Maker"},)"
        << R"("24":{"name":"180SX Custom","maker":"Nissan"}})";
    published.load(with_file.path);
  }
};

CatalogRig& catalog_rig() {
  static CatalogRig* shared = [] {
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    return new CatalogRig;
  }();
  return *shared;
}

// Argument 0: no override file; 1: an override published from the file that is still there.
template <bool UntilPublished>
void BM_CarCatalogLoad(benchmark::State& state) {
  CatalogRig& r = catalog_rig();
  const bool published = state.range(0) == 1;
  cars::CarCatalog& catalog = published ? r.published : r.missing;
  const auto& dir = published ? r.with_file.path : r.empty.path;
  for (auto _ : state) {
    if constexpr (UntilPublished)
      catalog.load_until_published(dir);
    else
      catalog.load(dir);
  }
  state.SetItemsProcessed(state.iterations());
}
void catalog_cases(benchmark::internal::Benchmark* b) {
  b->ArgName("published")->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();
}
BENCHMARK(BM_CarCatalogLoad<false>)->Name("BM_CarCatalogLoad")->Apply(catalog_cases);
BENCHMARK(BM_CarCatalogLoad<true>)->Name("BM_CarCatalogLoadUntilPublished")->Apply(catalog_cases);

}  // namespace
