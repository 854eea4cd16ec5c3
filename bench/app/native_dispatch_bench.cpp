// The shell's side of a request past the gate: the request table's look-up and the row's
// handler, for a core name (found, no shell handler to run), a row answered on the worker
// (`keep_awake`) and one that reads the windows (`list_windows` over in-memory windows). On
// an executor of this thread's own, so that the figure is the table's and the row's and not
// the hop to a worker.
#include <benchmark/benchmark.h>

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>

#include "app/device/device.h"
#include "app/native/dispatch/request_table.h"
#include "bridge/scratch_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "support/fake_windows.h"
#include "support/native_rows.h"
#include "support/shell_fixture.h"

namespace {

namespace runtime = varnell_app::lib::runtime;
namespace json = varnell_core::json;

struct NativeRig {
  varnell_bench::ScratchDir dir;
  std::shared_ptr<varnell_test::FakeWindows> windows =
      std::make_shared<varnell_test::FakeWindows>();
  varnell_test::ShellFixture f{
      dir.path, nullptr, std::make_shared<const varnell_app::device::Device>(),
      [this](varnell_app::lib::state::ShellParts& parts) { parts.windows = windows; }};
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({2, 2}).value();
};

NativeRig& native_rig() {
  static NativeRig* shared = [] {
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    return new NativeRig;
  }();
  return *shared;
}

void run_native(benchmark::State& state, const char* method) {
  NativeRig& r = native_rig();
  boost::asio::io_context context(1);
  auto loop = [](benchmark::State& s, NativeRig& rr, std::string m) -> runtime::Task<void> {
    const json::Value params = json::Value::object();
    const std::string label = "main";
    for (auto _ : s) {
      const auto* row = varnell_app::native::dispatch::find_request(m);
      if (!row || !row->native) {
        benchmark::DoNotOptimize(row);
        continue;
      }
      auto outcome = co_await varnell_test::call_native_row({row->native, 1}, *rr.rt, *rr.f.shell,
                                                            m, params, label);
      if (outcome.kind == varnell_core::bridge::BridgeOutcome::Kind::Error)
        s.SkipWithError(outcome.error.c_str());
      benchmark::DoNotOptimize(outcome);
    }
  };
  boost::asio::co_spawn(context, loop(state, r, method), boost::asio::detached);
  context.run();
}

void BM_DispatchNativeNotHandled(benchmark::State& state) { run_native(state, "list_sessions"); }
BENCHMARK(BM_DispatchNativeNotHandled)->UseRealTime();

void BM_DispatchNativeKeepAwake(benchmark::State& state) { run_native(state, "keep_awake"); }
BENCHMARK(BM_DispatchNativeKeepAwake)->UseRealTime();

void BM_DispatchNativeListWindows(benchmark::State& state) { run_native(state, "list_windows"); }
BENCHMARK(BM_DispatchNativeListWindows)->UseRealTime();

}  // namespace
