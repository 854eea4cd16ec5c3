// The JSON kit's two text-to-tree entries on the record of a full frame (258 values, every
// meta key, 20 cars): the node tree the record readers take, and the value tree of `parse`
// (request params, documents), each beside the same text through the full grammar alone.
#include <benchmark/benchmark.h>

#include <string>

#include "json/fast_parse.h"
#include "json/json.h"
#include "recorder/full_frame_record.h"

namespace {

namespace json = varnell_core::json;

void BM_ParseNodeFullFrame(benchmark::State& state) {
  const std::string record = varnell_bench::full_record();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse_node(record));
}
BENCHMARK(BM_ParseNodeFullFrame);

void BM_ParseNodeFullFrameGrammar(benchmark::State& state) {
  const std::string record = varnell_bench::full_record();
  for (auto _ : state)
    benchmark::DoNotOptimize(json::detail::grammar_parse_node(record, json::kTreeBudget, nullptr));
}
BENCHMARK(BM_ParseNodeFullFrameGrammar);

void BM_ParseValueFullFrame(benchmark::State& state) {
  const std::string record = varnell_bench::full_record();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(record));
}
BENCHMARK(BM_ParseValueFullFrame);

// What parse cost before it built values straight from the text: the grammar's nodes, then
// the values made from them.
void BM_ParseValueFullFrameGrammar(benchmark::State& state) {
  const std::string record = varnell_bench::full_record();
  for (auto _ : state) {
    auto node = json::detail::grammar_parse_node(record, json::kTreeBudget,
                                                 &json::detail::value_tree_costs());
    benchmark::DoNotOptimize(json::detail::value_of_node(*node));
  }
}
BENCHMARK(BM_ParseValueFullFrameGrammar);

}  // namespace
