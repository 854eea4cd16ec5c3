// Following a driver over real QUIC on loopback: a driver sharing at 60 Hz (its status event
// four times a second) and one engineer following it for 30 s: the engine's frame to the
// engineer's newest-frame slot p50 and p99 (targets 30 ms and 55 ms) and the engineer's CPU
// per received message, its follow session, link runtime and endpoint thread with the event
// filter (target 20 us), beside the bare handling of the same messages (no network); a
// forwarded app_info round trip p50 and p99 (target p99 5 ms) and a list_sessions one, beside
// bridge_call's own app_info (BM_AppInfoBridgeAnchor); a drop forced by the driver back to
// "connected" with the program's waits (target 1.2 s). With the load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "async/blocking_select.h"
#include "async/runtime.h"
#include "json/json.h"
#include "normalized/frame.h"
#include "normalized/latest_frame_slot.h"
#include "remote/follow/call_driver.h"
#include "remote/follow/driver_messages.h"
#include "remote/follow/remote_connect.h"
#include "remote/link_figures.h"
#include "remote/remote_link.h"
#include "remote/share/share_start.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/telemetry_codec.h"

namespace {

namespace remote = varnell_core::remote;
namespace follow = varnell_core::remote::follow;
namespace wire = varnell_core::remote::wire;
namespace normalized = varnell_core::normalized;
namespace async = varnell_core::async;
namespace figures = varnell_bench::remote;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFollowEnginePeriod = std::chrono::microseconds(16'667);
// The engine's status event, as often and about as long as the app's.
constexpr auto kStatusPeriod = 250ms;
constexpr const char* kStatusEvent =
    R"({"t":"status","d":{"source":"gt7","state":"CONNECTED","psIp":"192.168.1.20","localPort":33740,)"
    R"("mode":"AUTO","requested":null,"packetType":"A","packetId":123456,"packetsReceived":98765,)"
    R"("packetRate":59.9,"lastPacketAgeMs":4,"droppedEstimate":0,"packetLossPct":0.0,)"
    R"("heartbeatsSent":400,"heartbeatAgeMs":120,"decryptErrors":0,"unknownSizes":0,)"
    R"("ignoredPackets":0,"discovering":false}})";

struct TaskInfo {
  std::string tid;
  std::string name;
  double cpu_s = 0;  // time on a CPU so far
};

std::vector<TaskInfo> follow_tasks() {
  std::vector<TaskInfo> tasks;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    TaskInfo info{task.path().filename().string(), {}, 0};
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, info.name);
    std::ifstream schedstat(task.path() / "schedstat");
    double on_cpu_ns = 0;
    schedstat >> on_cpu_ns;
    info.cpu_s = on_cpu_ns / 1e9;
    tasks.push_back(std::move(info));
  }
  return tasks;
}

// The engine's frame n: a quarter of the values move, as in a lap; `t` carries the publish
// time (ms of the steady clock).
normalized::Frame follow_engine_frame(std::uint64_t n) {
  normalized::Frame frame;
  frame.seq = n;
  frame.t = figures::steady_ms();
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = 0.37 * static_cast<double>(i) + (i % 4 == 1 ? static_cast<double>(n) * 0.01 : 0.0);
  return frame;
}

// A sharing driver and one engineer following it, both on 127.0.0.1 in this process. The
// engineer's link runtime is named apart ("eng-remote"), and its endpoint's I/O thread is the
// one "gt7-remote-io" started after the driver's, so the engineer's CPU is counted alone.
struct FollowRig {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "varnell-follow-bench";
  std::shared_ptr<remote::RemoteLink> driver;
  std::shared_ptr<remote::RemoteLink> engineer;
  std::set<std::string> driver_tasks;
  std::atomic<std::uint64_t> events{0};
  std::atomic<std::int64_t> connected_at_ns{0};

  FollowRig() {
    std::filesystem::create_directories(dir / "driver");
    std::filesystem::create_directories(dir / "engineer");
    driver = remote::new_remote_link(
        dir / "driver", [](std::string) {}, nullptr, false);
    driver->share_bind_address = "127.0.0.1";
    remote::share::ShareServices services;
    services.online_wait = 0ms;
    const std::string code =
        remote::share::remote_share_start(driver, "Bench", std::move(services)).value();
    for (const auto& task : follow_tasks()) driver_tasks.insert(task.tid);

    engineer = remote::new_remote_link(
        dir / "engineer",
        [this](std::string text) {
          events.fetch_add(1, std::memory_order_relaxed);
          if (text.find(R"("state":"connected")") != std::string::npos)
            connected_at_ns.store(Clock::now().time_since_epoch().count());
        },
        std::make_shared<normalized::LatestFrameSlot>(), false);
    engineer->engineer_bind_address = "127.0.0.1";
    engineer->engine_event_kinds = {"status", "session", "notice"};
    std::call_once(engineer->runtime_once, [this] {
      engineer->runtime =
          async::Runtime::start({.thread_name = "eng-remote", .workers = 2, .blocking_threads = 4})
              .value();
    });
    (void)follow::remote_connect(engineer, code, "Bench engineer").value();
    for (int i = 0; i < 1000 && (listed() < 1 || !live()); ++i) std::this_thread::sleep_for(2ms);
  }
  ~FollowRig() {
    remote::remote_disconnect(*engineer);
    remote::remote_share_stop(*driver);
    std::this_thread::sleep_for(300ms);
    std::filesystem::remove_all(dir);
  }
  std::size_t listed() {
    std::lock_guard lock(driver->mode_mutex);
    auto* sharing = driver->mode.get_if<remote::SharingSession>();
    if (!sharing) return 0;
    std::lock_guard list(sharing->engineers->mutex);
    return sharing->engineers->entries.size();
  }
  // Whether the follow's session has put its connection's request queue in place.
  bool live() {
    std::lock_guard lock(engineer->mode_mutex);
    auto* state = engineer->mode.get_if<remote::FollowState>();
    if (!state) return false;
    std::lock_guard slot(state->request_sender->mutex);
    return state->request_sender->sender.has_value();
  }
  // CPU so far of the engineer's threads: its session (reads and handling), its runtime (the
  // request writer, the calls) and its endpoint's I/O (QUIC: datagrams, decryption, acks).
  struct EngineerCpu {
    double session = 0, runtime = 0, io = 0;
    double total() const { return session + runtime + io; }
  };
  EngineerCpu engineer_cpu() const {
    EngineerCpu cpu;
    for (const auto& task : follow_tasks()) {
      if (task.name == "gt7-follow")
        cpu.session += task.cpu_s;
      else if (task.name.starts_with("eng-remote"))
        cpu.runtime += task.cpu_s;
      else if (task.name == "gt7-remote-io" && !driver_tasks.contains(task.tid))
        cpu.io += task.cpu_s;
    }
    return cpu;
  }
  // Closes the driver's side of the engineer's connection, as a driver too far behind does.
  void drop_engineer() {
    std::lock_guard lock(driver->mode_mutex);
    auto* sharing = driver->mode.get_if<remote::SharingSession>();
    if (!sharing) return;
    std::lock_guard list(sharing->engineers->mutex);
    for (auto& entry : sharing->engineers->entries)
      entry.connection->close(remote::kCloseTooFarBehind, remote::kTooFarBehindReason);
  }
};

void BM_FollowDriver60Hz(benchmark::State& state) {
  const auto seconds = std::chrono::seconds(state.range(0));
  for (auto _ : state) {
    FollowRig rig;
    std::vector<double> latencies;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      while (!done.load()) {
        auto frame = rig.engineer->frames->wait(200ms);
        if (frame) latencies.push_back(figures::steady_ms() - frame->t);
      }
    });
    const std::uint64_t events_before = rig.events.load();
    const auto cpu_before = rig.engineer_cpu();
    std::uint64_t frames = 0;
    const auto started = Clock::now();
    auto next = started;
    auto next_status = started;
    while (Clock::now() - started < seconds) {
      std::this_thread::sleep_until(next);
      next += kFollowEnginePeriod;
      remote::publish_frame_to_engineers(*rig.driver, follow_engine_frame(++frames));
      if (Clock::now() >= next_status) {
        next_status += kStatusPeriod;
        remote::broadcast_to_engineers(*rig.driver, kStatusEvent);
      }
    }
    std::this_thread::sleep_for(100ms);
    const auto cpu_after = rig.engineer_cpu();
    done = true;
    reader.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double events = static_cast<double>(rig.events.load() - events_before);
    const double received = static_cast<double>(latencies.size()) + events;
    state.counters["msgs_per_s"] = received / elapsed;
    state.counters["frames_per_s"] = static_cast<double>(latencies.size()) / elapsed;
    state.counters["p50_ms"] = figures::percentile(latencies, 0.5);
    state.counters["p99_ms"] = figures::percentile(latencies, 0.99);
    const auto per_msg = [received](double seconds_of_cpu) {
      return received > 0 ? seconds_of_cpu * 1e6 / received : 0.0;
    };
    state.counters["engineer_cpu_us_per_msg"] = per_msg(cpu_after.total() - cpu_before.total());
    state.counters["session_us_per_msg"] = per_msg(cpu_after.session - cpu_before.session);
    state.counters["runtime_us_per_msg"] = per_msg(cpu_after.runtime - cpu_before.runtime);
    state.counters["quic_io_us_per_msg"] = per_msg(cpu_after.io - cpu_before.io);
  }
  state.counters["load_avg_1m"] = figures::load_average_1m();
}

// The anchor: the same 30 s of messages (20 telemetry messages and 4 status events a second)
// handled on one thread as a served connection handles them, without the network.
void BM_FollowMessagesAnchor(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  std::vector<wire::LinkMessage> messages;
  wire::TelemetryEncoder encoder;
  for (int n = 1; n <= seconds * 60; ++n) {
    const auto frame = follow_engine_frame(static_cast<std::uint64_t>(n));
    if (n % 3 == 0)
      messages.push_back({static_cast<std::uint8_t>(wire::LinkKind::Telemetry),
                          wire::encode_telemetry_frame(encoder, frame)});
    if (n % 15 == 0) {
      const std::string_view text = kStatusEvent;
      messages.push_back({static_cast<std::uint8_t>(wire::LinkKind::Event),
                          std::vector<std::uint8_t>(text.begin(), text.end())});
    }
  }
  auto link = remote::new_remote_link(
      "/nonexistent", [](std::string text) { benchmark::DoNotOptimize(text); },
      std::make_shared<normalized::LatestFrameSlot>(), false);
  auto filter = std::make_shared<const follow::DriverEventFilter>(
      std::vector<std::string>{"status", "session", "notice"});
  for (auto _ : state) {
    follow::DriverMessages handler(*link, filter, std::make_shared<remote::PendingCalls>());
    const double before = figures::this_thread_cpu_seconds();
    for (const auto& message : messages) handler.handle(message);
    state.counters["cpu_us_per_msg"] =
        (figures::this_thread_cpu_seconds() - before) * 1e6 / static_cast<double>(messages.size());
  }
  state.counters["load_avg_1m"] = figures::load_average_1m();
}

// One request forwarded on the follow's live connection as a page's request is: its reply
// slot entered in the call table, the request queued, the call started; none while no
// connection is live.
std::optional<async::OneshotReceiver<follow::CallOutcome>> follow_forward(remote::RemoteLink& link,
                                                                          std::string_view method) {
  const std::uint64_t id = remote::next_remote_id(link);
  std::lock_guard mode(link.mode_mutex);
  auto* state = link.mode.get_if<remote::FollowState>();
  if (!state) return std::nullopt;
  std::lock_guard slot(state->request_sender->mutex);
  if (!state->request_sender->sender) return std::nullopt;
  auto [reply_sender, reply] = async::make_oneshot<follow::CallOutcome>();
  {
    std::lock_guard calls(state->pending_calls->mutex);
    state->pending_calls->calls.emplace(id, std::move(reply_sender));
  }
  const std::string request =
      wire::write_engineer_request(id, method, varnell_core::json::Value::object());
  if (!state->request_sender->sender->send(wire::encode_link_message(
          wire::LinkKind::Request,
          std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()))))
    return std::nullopt;
  auto [answer, page] = async::make_oneshot<follow::CallOutcome>();
  follow::call_driver(std::move(reply), id, std::move(answer), state->pending_calls,
                      remote::remote_runtime(link));
  return std::move(page);
}

// One method forwarded again and again: app_info (arg 0), which the driver's relay answers
// with its refusal, as it is not on the engineer's list (a follow runs it locally), and
// list_sessions (arg 1), served from the driver's data. Any answer of the driver counts; the
// call's own failures end the run.
void BM_FollowForwarded(benchmark::State& state) {
  const std::string_view method = state.range(0) == 0 ? "app_info" : "list_sessions";
  state.SetLabel(std::string(method));
  FollowRig rig;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto page = follow_forward(*rig.engineer, method);
    if (!page) {
      state.SkipWithError("no live connection");
      break;
    }
    async::Deadline limit(start + 10s);
    async::select_blocking(*page, limit);
    auto answer = page->try_receive();
    if (!answer || (!*answer && (answer->error() == follow::kConnectionLost ||
                                 answer->error() == follow::kDriverDidNotAnswer))) {
      state.SkipWithError("the call failed");
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = figures::percentile(ms, 0.5);
  state.counters["p99_ms"] = figures::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = figures::load_average_1m();
}

// The driver closes the engineer's connection; the time until the engineer's link publishes
// "connected" again (the program's first wait, 1 s, then one connect).
void BM_FollowDropBackToConnected(benchmark::State& state) {
  FollowRig rig;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto dropped = Clock::now();
    const auto dropped_ns = dropped.time_since_epoch().count();
    rig.drop_engineer();
    while (rig.connected_at_ns.load() < dropped_ns && Clock::now() - dropped < 20s)
      std::this_thread::sleep_for(1ms);
    const auto back = Clock::duration(rig.connected_at_ns.load());
    ms.push_back(
        std::chrono::duration<double, std::milli>(back - dropped.time_since_epoch()).count());
    std::this_thread::sleep_for(300ms);
  }
  state.counters["median_ms"] = figures::percentile(ms, 0.5);
  state.counters["max_ms"] = figures::percentile(ms, 1.0);
  state.counters["load_avg_1m"] = figures::load_average_1m();
}

}  // namespace

BENCHMARK(BM_FollowDriver60Hz)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FollowMessagesAnchor)
    ->Arg(30)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FollowForwarded)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FollowDropBackToConnected)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
