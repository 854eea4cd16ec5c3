// Reading an engine command from the request's parsed parameters: runs on the caller's thread
// for every `engine_command` (settings after each change in the interface, every connect and
// replay action), so it must stay within a few microseconds.
#include <benchmark/benchmark.h>

#include "engine/command/command.h"
#include "json/json.h"

namespace {

namespace json = varnell_core::json;
namespace command = varnell_core::engine::command;

void parse_from_value(benchmark::State& state, const char* text) {
  const json::Value value = json::parse(text).value();
  for (auto _ : state) {
    auto parsed = json::read_value(value, command::parse_command);
    benchmark::DoNotOptimize(parsed);
  }
}

// All twelve keys, as the interface sends them.
void BM_ParseSetSettings(benchmark::State& state) {
  parse_from_value(
      state,
      R"({"type":"setSettings","settings":{"slipDeadZoneMs":3.5,"wheelspinThreshold":0.15,)"
      R"("lockupThreshold":-0.2,"fuelWindow":3,"excludeInvalidLaps":true,"gSmoothing":"medium",)"
      R"("referenceMode":"best","defaultSectors":[0.3333333333333333,0.6666666666666666],)"
      R"("heartbeatIntervalMs":5000,"autoReconnect":true,"engineerEnabled":true,)"
      R"("engineerLevel":"normal"}})");
}
BENCHMARK(BM_ParseSetSettings);

void BM_ParseConnectLive(benchmark::State& state) {
  parse_from_value(state, R"({"type":"connectLive","ip":"192.168.1.30","mode":"AUTO"})");
}
BENCHMARK(BM_ParseConnectLive);

}  // namespace
