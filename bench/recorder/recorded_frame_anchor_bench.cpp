// The anchors of the recorded-frame benchmarks: the third-party JSON library doing the bare
// part of the same work on the same full frame, dumping an equivalent tree (the record
// parsed into its order-keeping tree) and a SAX parse of the record into nothing. The one
// kind of file outside the JSON kit that includes the library: it measures the library.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "recorder/full_frame_record.h"

namespace {

using varnell_bench::full_record;

void BM_EncodeRecordedFrameAnchor(benchmark::State& state) {
  const auto tree = nlohmann::ordered_json::parse(full_record());
  for (auto _ : state) benchmark::DoNotOptimize(tree.dump());
  state.counters["bytes"] = static_cast<double>(tree.dump().size());
}
BENCHMARK(BM_EncodeRecordedFrameAnchor);

// Takes every event and keeps nothing.
struct NoSax : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

void BM_DecodeRecordedFrameAnchor(benchmark::State& state) {
  const std::string record = full_record();
  NoSax sax;
  if (!nlohmann::json::sax_parse(record, &sax)) state.SkipWithError("the record does not parse");
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::sax_parse(record, &sax));
}
BENCHMARK(BM_DecodeRecordedFrameAnchor);

}  // namespace
