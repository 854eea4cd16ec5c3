// The embedded asset table as the web views use it: finding an entry (every request of a page
// does, before any decompression) and loading the page, index.html with the modules and style
// sheets it names, each decompressed from its brotli stream.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>
#include <vector>

#include "app/assets/assets.h"

namespace {

namespace assets = varnell_app::assets;

void BM_AssetFind(benchmark::State& state) {
  const auto table = assets::embedded_assets();
  const char* paths[] = {"/index.html", "favicon.svg", "/assets/missing.js"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(assets::find_asset(table, paths[i]));
    i = (i + 1) % 3;
  }
}
BENCHMARK(BM_AssetFind);

// The keys index.html loads: its module scripts, preloads and style sheets.
std::vector<std::string> page_keys() {
  std::vector<std::string> keys = {"/index.html"};
  const auto page = assets::lookup("/index.html");
  if (!page) return keys;
  static const std::regex kRef(R"re((?:src|href)="(/assets/[^"]+\.(?:js|css))")re");
  for (std::sregex_iterator it(page->bytes.begin(), page->bytes.end(), kRef), end; it != end; ++it)
    keys.push_back((*it)[1]);
  return keys;
}

void BM_AssetLoadPage(benchmark::State& state) {
  const auto table = assets::embedded_assets();
  const auto keys = page_keys();
  std::size_t raw = 0;
  for (auto _ : state) {
    raw = 0;
    for (const auto& key : keys) {
      const auto asset = assets::lookup_in(table, key);
      if (!asset) {
        state.SkipWithError(("missing asset " + key).c_str());
        return;
      }
      raw += asset->bytes.size();
      benchmark::DoNotOptimize(asset->bytes.data());
    }
  }
  state.counters["assets"] = static_cast<double>(keys.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw));
}
BENCHMARK(BM_AssetLoadPage)->Unit(benchmark::kMicrosecond);

}  // namespace
