// Driver-side sharing over real QUIC on loopback: a 60 Hz engine and four engineers for 30 s
// (telemetry messages a second per engineer, target 19-21; publish to the engineer's read p50
// and p99, targets 30 ms and 55 ms; the driver's CPU per frame for all four, its link threads
// and the publishing thread, target 20 us), beside the bare library work of the same frames
// (four encodes and four loopback UDP sends a frame), the senders alone over streams that
// take everything at once, and four threads that only tick; a relayed app_info round trip (p99 5
// ms) and 16 at once (20 ms), beside bridge_call itself; a burst of 3,000 events that closes only
// the engineer that stopped reading. With the load average.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "bridge/bridge.h"
#include "json/json.h"
#include "normalized/frame.h"
#include "remote/driver_connect.h"
#include "remote/remote_link.h"
#include "remote/share/engineer_sender.h"
#include "remote/share/share_start.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/telemetry_codec.h"

namespace {

namespace remote = varnell_core::remote;
namespace sharing = varnell_core::remote::share;
namespace wire = varnell_core::remote::wire;
namespace quic = varnell_core::remote::quic;
namespace json = varnell_core::json;
namespace normalized = varnell_core::normalized;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kEnginePeriod = std::chrono::microseconds(16'667);
constexpr const char* kPublisher = "bench-engine";

double share_load_average() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  file >> one;
  return one;
}

double share_percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// CPU so far of this process's threads whose name begins with `prefix` (the link's runtime,
// its I/O thread, the engineers' senders and sessions: "gt7-remote", "gt7-remote-io").
double cpu_of_threads(const std::string& prefix) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (!name.starts_with(prefix)) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double on_cpu_ns = 0;  // the first field: time on a CPU
    schedstat >> on_cpu_ns;
    total += on_cpu_ns / 1e9;
  }
  return total;
}

double this_thread_cpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The engine's frame n: a quarter of the values move, as in a lap; `t` carries the publish time.
normalized::Frame engine_frame(std::uint64_t n) {
  normalized::Frame frame;
  frame.seq = n;
  frame.t = now_ms();
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = 0.37 * static_cast<double>(i) + (i % 4 == 1 ? static_cast<double>(n) * 0.01 : 0.0);
  return frame;
}

// A sharing driver on 127.0.0.1 (no relay wait) and engineers connected to it, each on a
// runtime of its own.
struct SharingRig {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "varnell-sharing-bench";
  std::shared_ptr<remote::RemoteLink> link;
  std::string code;
  struct Engineer {
    std::unique_ptr<varnell_core::async::Runtime> runtime;
    std::shared_ptr<quic::Endpoint> endpoint;
    remote::DriverConnection connection;
  };
  std::vector<Engineer> engineers;

  explicit SharingRig(int count) {
    std::filesystem::create_directories(dir);
    link = remote::new_remote_link(
        dir, [](std::string) {}, nullptr, false);
    link->share_bind_address = "127.0.0.1";
    sharing::ShareServices services;
    services.online_wait = 0ms;
    code = sharing::remote_share_start(link, "Bench", std::move(services)).value();
    const auto parsed = wire::parse_engineer_code(code).value();
    for (int i = 0; i < count; ++i) {
      Engineer e;
      e.runtime = varnell_core::async::Runtime::start({.thread_name = "bench-eng"}).value();
      e.endpoint = quic::Endpoint::bind(*e.runtime, {}).value();
      e.connection = remote::connect_to_driver(*e.endpoint, parsed.address, parsed.secret,
                                               "Engineer " + std::to_string(i))
                         .value();
      engineers.push_back(std::move(e));
    }
    // Until every engineer is listed, frames reach only some.
    for (int i = 0; i < 1000 && listed() < static_cast<std::size_t>(count); ++i)
      std::this_thread::sleep_for(2ms);
  }
  ~SharingRig() {
    remote::remote_share_stop(*link);
    for (auto& e : engineers) e.endpoint->close();
    std::this_thread::sleep_for(300ms);
    std::filesystem::remove_all(dir);
  }
  std::size_t listed() {
    std::lock_guard lock(link->mode_mutex);
    auto* sharing = link->mode.get_if<remote::SharingSession>();
    if (!sharing) return 0;
    std::lock_guard list(sharing->engineers->mutex);
    return sharing->engineers->entries.size();
  }
};

void BM_ShareFourEngineers60Hz(benchmark::State& state) {
  const auto seconds = std::chrono::seconds(state.range(0));
  for (auto _ : state) {
    SharingRig rig(4);
    std::vector<std::vector<double>> latencies(4);
    std::vector<std::uint64_t> telemetry(4, 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < 4; ++i) {
      readers.emplace_back([&, i] {
        auto& receive = *rig.engineers[i].connection.receive;
        wire::TelemetryDecoder decoder;
        while (!done.load()) {
          receive.set_deadline(Clock::now() + 200ms);
          auto message = wire::read_link_message(receive, wire::kAdmittedLimit);
          if (!message) {
            if (receive.timed_out()) continue;
            break;
          }
          if (message->kind != static_cast<std::uint8_t>(wire::LinkKind::Telemetry)) continue;
          auto frame = wire::decode_telemetry_frame(decoder, message->payload);
          if (!frame) continue;
          ++telemetry[i];
          latencies[i].push_back(now_ms() - frame->t);
        }
      });
    }
    const double link_cpu_before = cpu_of_threads("gt7-remote");
    double publisher_cpu = 0;
    std::uint64_t frames = 0;
    const auto started = Clock::now();
    std::thread engine([&] {
      pthread_setname_np(pthread_self(), kPublisher);
      const double before = this_thread_cpu();
      auto next = Clock::now();
      while (Clock::now() - started < seconds) {
        std::this_thread::sleep_until(next);
        next += kEnginePeriod;
        remote::publish_frame_to_engineers(*rig.link, engine_frame(++frames));
      }
      publisher_cpu = this_thread_cpu() - before;
    });
    engine.join();
    const double link_cpu = cpu_of_threads("gt7-remote") - link_cpu_before;
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::this_thread::sleep_for(100ms);
    done = true;
    for (auto& reader : readers) reader.join();
    std::vector<double> all;
    double lowest_rate = 1e9, highest_rate = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      all.insert(all.end(), latencies[i].begin(), latencies[i].end());
      const double rate = static_cast<double>(telemetry[i]) / elapsed;
      lowest_rate = std::min(lowest_rate, rate);
      highest_rate = std::max(highest_rate, rate);
    }
    state.counters["msgs_per_s_min"] = lowest_rate;
    state.counters["msgs_per_s_max"] = highest_rate;
    state.counters["p50_ms"] = share_percentile(all, 0.5);
    state.counters["p99_ms"] = share_percentile(all, 0.99);
    state.counters["driver_cpu_us_per_frame"] =
        (link_cpu + publisher_cpu) * 1e6 / static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
  }
  state.counters["load_avg_1m"] = share_load_average();
}

// The driver's own part of the same run without QUIC: four engineers' senders (the select,
// the ticker, the encode) over streams that only count what they take, the engine publishing
// at 60 Hz; CPU of the senders, the link runtime and the publisher per frame.
class CountingStream final : public wire::LinkSendStream {
 public:
  varnell_core::Result<std::size_t, wire::StreamFault> write_some(
      std::span<const std::uint8_t> bytes) override {
    taken += bytes.size();
    return bytes.size();
  }
  void finish() override {}
  std::atomic<std::uint64_t> taken{0};
};

void BM_ShareSendersWithoutQuic60Hz(benchmark::State& state) {
  const auto seconds = std::chrono::seconds(state.range(0));
  for (auto _ : state) {
    auto link = remote::new_remote_link("/nonexistent", nullptr, nullptr, false);
    remote::SharingSession session{"gt7engbench", nullptr};
    auto list = session.engineers;
    std::vector<std::unique_ptr<sharing::EngineerSender>> senders;
    std::vector<std::shared_ptr<CountingStream>> streams;
    for (int i = 0; i < 4; ++i) {
      auto [entry, ends] = remote::make_engineer_entry(*link, "e", nullptr);
      list->entries.push_back(std::move(entry));
      streams.push_back(std::make_shared<CountingStream>());
      senders.push_back(std::make_unique<sharing::EngineerSender>(streams.back(), std::move(ends)));
    }
    {
      std::lock_guard lock(link->mode_mutex);
      link->mode = std::move(session);
    }
    const double cpu_before = cpu_of_threads("gt7-remote");
    const double own_before = this_thread_cpu();
    std::uint64_t frames = 0;
    const auto started = Clock::now();
    auto next = started;
    while (Clock::now() - started < seconds) {
      std::this_thread::sleep_until(next);
      next += kEnginePeriod;
      remote::publish_frame_to_engineers(*link, engine_frame(++frames));
    }
    const double cpu = cpu_of_threads("gt7-remote") - cpu_before + this_thread_cpu() - own_before;
    state.counters["driver_cpu_us_per_frame"] = cpu * 1e6 / static_cast<double>(frames);
    std::uint64_t bytes = 0;
    for (auto& stream : streams) bytes += stream->taken.load();
    state.counters["bytes_per_s"] =
        static_cast<double>(bytes) / std::chrono::duration<double>(Clock::now() - started).count();
    senders.clear();
  }
  state.counters["load_avg_1m"] = share_load_average();
}

// The floor under the senders: four threads that only wake every 50 ms, as four senders do
// with nothing to write, and the CPU their wake-ups cost per engine frame (60 a second).
void BM_FourTickingThreadsAnchor(benchmark::State& state) {
  const auto seconds = std::chrono::seconds(state.range(0));
  for (auto _ : state) {
    std::vector<double> cpu(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i)
      threads.emplace_back([&, i] {
        const double before = this_thread_cpu();
        const auto started = Clock::now();
        auto next = started;
        while (Clock::now() - started < seconds) {
          next += sharing::kTelemetryPeriod;
          std::this_thread::sleep_until(next);
        }
        cpu[i] = this_thread_cpu() - before;
      });
    for (auto& thread : threads) thread.join();
    double total = 0;
    for (double c : cpu) total += c;
    const double frames = std::chrono::duration<double>(seconds).count() * 60.0;
    state.counters["cpu_us_per_frame"] = total * 1e6 / frames;
  }
  state.counters["load_avg_1m"] = share_load_average();
}

// The anchor: the same frames' bare work on one thread, four encodes (one per engineer) and
// four sends over a loopback UDP socket pair, read back, at 20 Hz (every third engine frame).
void BM_ShareTelemetryAnchor(benchmark::State& state) {
  const int frames = static_cast<int>(std::chrono::seconds(state.range(0)) / kEnginePeriod);
  int a = ::socket(AF_INET, SOCK_DGRAM, 0);
  int b = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(b, reinterpret_cast<sockaddr*>(&to), sizeof to);
  socklen_t len = sizeof to;
  ::getsockname(b, reinterpret_cast<sockaddr*>(&to), &len);
  std::vector<std::uint8_t> in(65536);
  for (auto _ : state) {
    std::vector<wire::TelemetryEncoder> encoders(4);
    const double before = this_thread_cpu();
    for (int n = 1; n <= frames; ++n) {
      const auto frame = engine_frame(static_cast<std::uint64_t>(n));
      if (n % 3 != 0) continue;
      for (auto& encoder : encoders) {
        const auto framed = wire::encode_link_message(wire::LinkKind::Telemetry,
                                                      wire::encode_telemetry_frame(encoder, frame));
        ::sendto(a, framed.data(), framed.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::recv(b, in.data(), in.size(), 0);
      }
    }
    state.counters["cpu_us_per_frame"] = (this_thread_cpu() - before) * 1e6 / frames;
  }
  ::close(a);
  ::close(b);
  state.counters["load_avg_1m"] = share_load_average();
}

std::vector<std::uint8_t> app_info_request(std::uint64_t id) {
  const std::string text = wire::write_engineer_request(id, "app_info", json::Value::object());
  return wire::encode_link_message(
      wire::LinkKind::Request,
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Reads until `count` replies came; false on a read failure.
bool read_replies(quic::RecvHalf& receive, int count) {
  for (int got = 0; got < count;) {
    auto message = wire::read_link_message(receive, wire::kAdmittedLimit);
    if (!message) return false;
    if (message->kind == static_cast<std::uint8_t>(wire::LinkKind::Reply)) ++got;
  }
  return true;
}

void BM_RelayedAppInfo(benchmark::State& state) {
  const int at_once = static_cast<int>(state.range(0));
  SharingRig rig(1);
  auto& connection = rig.engineers[0].connection;
  connection.receive->set_deadline(std::nullopt);
  std::vector<double> ms;
  std::uint64_t id = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < at_once; ++i)
      (void)wire::write_link_message(*connection.send, app_info_request(id++));
    if (!read_replies(*connection.receive, at_once)) {
      state.SkipWithError("the link dropped");
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = share_percentile(ms, 0.5);
  state.counters["p99_ms"] = share_percentile(ms, 0.99);
  state.counters["load_avg_1m"] = share_load_average();
}

// The anchor: bridge_call's app_info itself on the calling thread.
void BM_AppInfoBridgeAnchor(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "varnell-sharing-bench-anchor";
  std::filesystem::create_directories(dir);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        varnell_core::bridge::bridge_call("app_info", json::Value::object(), dir, {}));
  std::filesystem::remove_all(dir);
  state.counters["load_avg_1m"] = share_load_average();
}

// 3,000 events of 2 KB in about a second to two engineers, one reading and one that stopped: the
// stopped one is closed with code 3 (its flow-control window and then its queue of 1,024 full), the
// reading one gets every event and stays. 1 is the wanted outcome of each counter.
void BM_EventBurstClosesOnlyTheStalled(benchmark::State& state) {
  for (auto _ : state) {
    SharingRig rig(2);
    std::atomic<int> events_read{0};
    std::thread reader([&] {
      auto& receive = *rig.engineers[0].connection.receive;
      receive.set_deadline(Clock::now() + 20s);
      while (events_read.load() < 3000) {
        auto message = wire::read_link_message(receive, wire::kAdmittedLimit);
        if (!message) break;
        if (message->kind == static_cast<std::uint8_t>(wire::LinkKind::Event)) ++events_read;
      }
    });
    const std::string event = R"({"d":")" + std::string(2048, 'e') + R"(","t":"notice"})";
    const auto start = Clock::now();
    for (int i = 0; i < 3000; ++i) {
      remote::broadcast_to_engineers(*rig.link, event);
      // 3,000 a second: as fast as a reading engineer takes 2 KB events on a loaded machine.
      if (i % 3 == 2) std::this_thread::sleep_for(1ms);
    }
    reader.join();
    state.counters["burst_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::optional<std::pair<std::uint64_t, std::string>> stalled;
    for (int i = 0; i < 300 && !stalled; ++i) {
      stalled = rig.engineers[1].connection.connection->peer_application_close();
      std::this_thread::sleep_for(10ms);
    }
    state.counters["stalled_closed_code3"] = stalled && stalled->first == 3 ? 1 : 0;
    state.counters["reader_got_all"] = events_read.load() == 3000 ? 1 : 0;
    const auto reader_close = rig.engineers[0].connection.connection->peer_application_close();
    state.counters["reader_still_open"] = reader_close ? 0 : 1;
    state.counters["events_read"] = events_read.load();
  }
  state.counters["load_avg_1m"] = share_load_average();
}

}  // namespace

BENCHMARK(BM_ShareFourEngineers60Hz)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ShareSendersWithoutQuic60Hz)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_FourTickingThreadsAnchor)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ShareTelemetryAnchor)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RelayedAppInfo)->Arg(1)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelayedAppInfo)
    ->Arg(16)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AppInfoBridgeAnchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EventBurstClosesOnlyTheStalled)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
