// The shell's request router and data operations: one `frame_ack` through the router's steps,
// one `deployment_info` beside its bare answer,
// the router's cost on `app_info` beyond the core entry's own, eight threads of requests at
// once (nothing is locked across a request), and a data operation's begin plus end with an
// idle engine and three windows that save at once. BM_ComputeAnchor is the machine's own
// scaling under its load at the time: the threaded figures mean something beside it.
#include <benchmark/benchmark.h>

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/lib/dataop/data_operation.h"
#include "app/lib/frames/frame_emitter.h"
#include "app/lib/router/router_task.h"
#include "app/native/dispatch/shell_requests.h"
#include "bridge/bridge.h"
#include "bridge/scratch_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "support/flushing_window.h"
#include "support/shell_fixture.h"

namespace {

namespace runtime = varnell_app::lib::runtime;
namespace router = varnell_app::lib::router;
namespace json = varnell_core::json;

struct RouterRig {
  varnell_bench::ScratchDir dir;
  varnell_test::ShellFixture f{dir.path};
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({8, 8}).value();
};

RouterRig& router_rig() {
  static RouterRig* shared = [] {
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    return new RouterRig;
  }();
  return *shared;
}

// The benchmark's loop as one task on an executor of this thread's own, so that each thread
// measures the router's steps and not the hop to a worker.
void run_requests(benchmark::State& state, const char* method) {
  RouterRig& r = router_rig();
  boost::asio::io_context context(1);
  auto loop = [](benchmark::State& s, RouterRig& rr, const char* m) -> runtime::Task<void> {
    const json::Value params = json::Value::object();
    for (auto _ : s) {
      auto answer = co_await router::dispatch_request(*rr.rt, *rr.f.shell, m, params, "main");
      if (!answer) s.SkipWithError(answer.error().c_str());
      benchmark::DoNotOptimize(answer);
    }
  };
  boost::asio::co_spawn(context, loop(state, r, method), boost::asio::detached);
  context.run();
  state.SetItemsProcessed(state.iterations());  // summed over the threads: the scaling
  // The engine's channel fills with nothing here: frame_ack and app_info send no command.
}

// Each thread arithmetic of its own, sharing nothing: what the machine scales to right now.
void BM_ComputeAnchor(benchmark::State& state) {
  std::uint64_t x = 0x9e3779b97f4a7c15u + static_cast<std::uint64_t>(state.thread_index());
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
    }
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeAnchor)->Threads(1)->Threads(2)->Threads(3)->Threads(8)->UseRealTime();

// Nothing clears the acknowledgement here, so after the first every `frame_ack` finds it set:
// the windows' flag is one for all of them, and a real window acks at most once per frame.
void BM_DispatchFrameAck(benchmark::State& state) { run_requests(state, "frame_ack"); }
BENCHMARK(BM_DispatchFrameAck)->Threads(1)->Threads(2)->Threads(3)->Threads(8)->UseRealTime();

// The same with the frame emitter running and a frame posted every millisecond (16 times a
// 60 Hz game's rate): each frame sent to the windows clears the flag, so the acks that come
// first after it take the lock the emitter waits on.
struct EmitterRig {
  std::atomic<bool> stop{false};
  std::unique_ptr<varnell_app::lib::frames::FrameEmitter> emitter;
  std::thread poster;
};
EmitterRig* live_emitter = nullptr;

void start_emitter(const benchmark::State&) {
  RouterRig& r = router_rig();
  live_emitter = new EmitterRig;
  live_emitter->emitter =
      varnell_app::lib::frames::FrameEmitter::start(
          {r.f.frames, r.f.shell->overlay, r.f.shell->frame_slot, r.f.shell->subscribers})
          .value();
  live_emitter->poster = std::thread([&r, &stop = live_emitter->stop] {
    std::uint64_t seq = 0;
    while (!stop.load()) {
      varnell_core::normalized::Frame frame;
      frame.seq = ++seq;
      r.f.frames->post(frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

void stop_emitter(const benchmark::State&) {
  live_emitter->stop = true;
  live_emitter->poster.join();
  live_emitter->emitter->stop();
  delete live_emitter;
  live_emitter = nullptr;
}

void BM_DispatchFrameAckLiveEmitter(benchmark::State& state) { run_requests(state, "frame_ack"); }
BENCHMARK(BM_DispatchFrameAckLiveEmitter)
    ->Threads(1)
    ->Threads(2)
    ->Threads(3)
    ->Threads(8)
    ->UseRealTime()
    ->Setup(start_emitter)
    ->Teardown(stop_emitter);

void BM_DispatchAppInfo(benchmark::State& state) { run_requests(state, "app_info"); }
BENCHMARK(BM_DispatchAppInfo)
    ->Threads(1)
    ->Threads(2)
    ->Threads(3)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The core entry alone: the router's overhead is BM_DispatchAppInfo less this.
void BM_BridgeAppInfo(benchmark::State& state) {
  RouterRig& r = router_rig();
  const json::Value params = json::Value::object();
  for (auto _ : state) {
    auto outcome = varnell_core::bridge::bridge_call("app_info", params, r.dir.path, nullptr);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_BridgeAppInfo)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// `deployment_info`, asked once by each window at start, through the router's steps (target
// 50 µs), and the bare answer beside it: the router's share is the difference.
void BM_DispatchDeploymentInfo(benchmark::State& state) { run_requests(state, "deployment_info"); }
BENCHMARK(BM_DispatchDeploymentInfo)->Threads(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_DeploymentAnswer(benchmark::State& state) {
  RouterRig& r = router_rig();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        varnell_app::native::dispatch::deployment_answer(r.f.shell->link_hosts));
}
BENCHMARK(BM_DeploymentAnswer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The whole `request` command: decoding, the task on a worker, the answer back to the caller.
void BM_HandleRequestFrameAck(benchmark::State& state) {
  RouterRig& r = router_rig();
  json::Value args = json::Value::object();
  args["method"] = "frame_ack";
  args["params"] = json::Value::object();
  for (auto _ : state)
    benchmark::DoNotOptimize(router::wait_request(*r.rt, *r.f.shell, args, "main"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleRequestFrameAck)->Threads(1)->Threads(8)->UseRealTime();

// An idle engine that confirms maintenance at once; three windows that save at once.
void BM_DataOperationBeginEnd(benchmark::State& state) {
  namespace command = varnell_core::engine::command;
  varnell_bench::ScratchDir dir;
  varnell_test::ShellFixture f{dir.path};
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    while (!stop) {
      auto message =
          f.engine->receive_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
      if (!message) continue;
      if (auto* enter = std::get_if<command::EnterMaintenanceFlushRecorder>(&message->body))
        enter->reply.send(command::ReplyText{});
    }
  });
  std::vector<std::shared_ptr<varnell_test::FlushingWindow>> windows;
  for (const char* label : {"main", "pane-analysis", "pane-tools"}) {
    auto& waiter = std::string_view(label) == "main" ? f.shell->main_flush : f.shell->pane_flush;
    windows.push_back(std::make_shared<varnell_test::FlushingWindow>(
        waiter, varnell_test::FlushingWindow::Answer::Ok));
    varnell_app::lib::state::store_subscriber(*f.shell->subscribers, label, windows.back());
  }
  for (auto _ : state) {
    auto operation = varnell_app::lib::dataop::begin_data_operation(*f.shell);
    if (!operation) {
      state.SkipWithError(operation.error().c_str());
      break;
    }
  }  // each operation ends as it goes
  stop = true;
  engine.join();
}
BENCHMARK(BM_DataOperationBeginEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
