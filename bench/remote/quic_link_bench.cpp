// The peer link over real QUIC on loopback, each figure beside a bare loopback UDP socket pair
// doing the same exchange in the same run: 60 Hz of 258-channel telemetry messages (60 changed
// values) for 30 s, write-to-read p50 and p99 (targets 0.5 ms and 2 ms) and each side's CPU
// per frame, its writer or reader thread with its runtime's workers (target 30 us a side); the
// handshake plus the hello's answer (20 ms); one 40 MiB message (1 s). With the load average.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "normalized/frame.h"
#include "remote/driver_connect.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/share_endpoint.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/telemetry_codec.h"
#include "support/thread_names.h"

namespace {

namespace quic = varnell_core::remote::quic;
namespace remote = varnell_core::remote;
namespace wire = varnell_core::remote::wire;
namespace normalized = varnell_core::normalized;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double quic_load_average() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  file >> one;
  return one;
}

double quic_percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

// CPU time so far of this process's threads named `name` (a runtime's workers carry its name).
double quic_threads_cpu_seconds(const std::string& name) {
  double total = 0;
  varnell_test::each_thread_named(name, [&](const std::filesystem::path& task) {
    std::ifstream schedstat(task / "schedstat");
    double on_cpu_ns = 0;  // the first field: time on a CPU
    schedstat >> on_cpu_ns;
    total += on_cpu_ns / 1e9;
  });
  return total;
}

double quic_this_thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The two sides' threads: a side's runtime workers and its writer or reader.
constexpr const char* kSendSide = "bench-send";
constexpr const char* kReceiveSide = "bench-recv";

// Two endpoints, each on a runtime of its own so that each side's CPU can be told apart, with
// one stream between them, the client's first byte read by the server.
struct QuicLink {
  std::unique_ptr<varnell_core::async::Runtime> send_runtime =
      varnell_core::async::Runtime::start({.thread_name = kSendSide}).value();
  std::unique_ptr<varnell_core::async::Runtime> receive_runtime =
      varnell_core::async::Runtime::start({.thread_name = kReceiveSide}).value();
  std::shared_ptr<quic::Endpoint> server;
  std::shared_ptr<quic::Endpoint> client;
  std::shared_ptr<quic::Connection> client_connection, server_connection;
  quic::BiStream to_server, at_server;

  QuicLink() {
    quic::EndpointOptions server_options;
    server_options.server = true;
    server_options.thread_name = kReceiveSide;
    server = quic::Endpoint::bind(*receive_runtime, std::move(server_options)).value();
    quic::EndpointOptions client_options;
    client_options.thread_name = kSendSide;
    client = quic::Endpoint::bind(*send_runtime, std::move(client_options)).value();
    std::thread accept([&] {
      auto incoming = server->accept(10s);
      server_connection = incoming->accept(10s).value();
      at_server = server_connection->accept_bi(10s).value();
    });
    client_connection = client->connect(server->current_address(), quic::kLinkAlpn, 10s).value();
    to_server = client_connection->open_bi().value();
    const std::uint8_t first = 1;
    (void)to_server.send->write_all(std::span(&first, 1));
    accept.join();
    std::uint8_t got = 0;
    (void)at_server.recv->read_exact(std::span(&got, 1));
  }
  ~QuicLink() {
    client->close();
    server->close();
  }
};

// A bare loopback UDP pair: the anchor for the same messages without QUIC or TLS.
struct UdpPair {
  int a = ::socket(AF_INET, SOCK_DGRAM, 0);
  int b = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  UdpPair() {
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(b, reinterpret_cast<sockaddr*>(&to), sizeof to);
    socklen_t len = sizeof to;
    ::getsockname(b, reinterpret_cast<sockaddr*>(&to), &len);
  }
  ~UdpPair() {
    ::close(a);
    ::close(b);
  }
};

normalized::Frame frame_with(int n) {
  normalized::Frame frame;
  frame.seq = static_cast<std::uint64_t>(n);
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = 0.37 * static_cast<double>(i) + (i % 4 == 1 && i < 240 ? n * 0.01 : 0.0);
  return frame;
}

constexpr auto kPeriod = std::chrono::microseconds(16'667);

// Every frame of the run encoded and framed before it starts: the timed part is the transport.
std::vector<std::vector<std::uint8_t>> telemetry_messages(int frames) {
  wire::TelemetryEncoder encoder;
  std::vector<std::vector<std::uint8_t>> messages;
  for (int i = 0; i < frames; ++i)
    messages.push_back(wire::encode_link_message(
        wire::LinkKind::Telemetry, wire::encode_telemetry_frame(encoder, frame_with(i))));
  return messages;
}

// 60 Hz of telemetry from a writer thread to a reader thread: `send` one framed message,
// `receive` the next one (false: the run failed). Each side's CPU is its threads' (the
// writer or reader and that side's runtime workers), per frame.
template <typename Send, typename Receive>
void run_telemetry(benchmark::State& state, Send send, Receive receive) {
  const int frames = static_cast<int>(std::chrono::seconds(state.range(0)) / kPeriod);
  const auto messages = telemetry_messages(frames);
  std::vector<std::atomic<std::int64_t>> sent_ns(static_cast<std::size_t>(frames));
  std::vector<double> latencies_ms;
  double writer_cpu = 0;
  double reader_cpu = 0;
  const double send_workers_before = quic_threads_cpu_seconds(kSendSide);
  const double receive_workers_before = quic_threads_cpu_seconds(kReceiveSide);
  std::thread reader([&] {
    pthread_setname_np(pthread_self(), kReceiveSide);
    const double cpu_before = quic_this_thread_cpu_seconds();
    for (int i = 0; i < frames; ++i) {
      if (!receive()) break;
      const auto now = Clock::now().time_since_epoch();
      const auto sent = std::chrono::nanoseconds(sent_ns[static_cast<std::size_t>(i)].load());
      latencies_ms.push_back(std::chrono::duration<double, std::milli>(now - sent).count());
    }
    reader_cpu = quic_this_thread_cpu_seconds() - cpu_before;
  });
  std::thread writer([&] {
    pthread_setname_np(pthread_self(), kSendSide);
    const double cpu_before = quic_this_thread_cpu_seconds();
    auto next = Clock::now();
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_until(next);
      next += kPeriod;
      sent_ns[static_cast<std::size_t>(i)] =
          std::chrono::nanoseconds(Clock::now().time_since_epoch()).count();
      send(messages[static_cast<std::size_t>(i)]);
    }
    writer_cpu = quic_this_thread_cpu_seconds() - cpu_before;
  });
  writer.join();
  reader.join();
  const double send_side = writer_cpu + quic_threads_cpu_seconds(kSendSide) - send_workers_before;
  const double receive_side =
      reader_cpu + quic_threads_cpu_seconds(kReceiveSide) - receive_workers_before;
  state.counters["p50_ms"] = quic_percentile(latencies_ms, 0.5);
  state.counters["p99_ms"] = quic_percentile(latencies_ms, 0.99);
  state.counters["send_cpu_us_per_frame"] = send_side * 1e6 / frames;
  state.counters["recv_cpu_us_per_frame"] = receive_side * 1e6 / frames;
  state.counters["frames"] = static_cast<double>(latencies_ms.size());
}

void BM_QuicTelemetry60Hz(benchmark::State& state) {
  for (auto _ : state) {
    QuicLink link;
    run_telemetry(
        state,
        [&](const std::vector<std::uint8_t>& framed) {
          (void)wire::write_link_message(*link.to_server.send, framed);
        },
        [&] { return wire::read_link_message(*link.at_server.recv, wire::kAdmittedLimit).ok(); });
  }
  state.counters["load_avg_1m"] = quic_load_average();
}

void BM_UdpTelemetry60HzAnchor(benchmark::State& state) {
  for (auto _ : state) {
    UdpPair udp;
    std::vector<std::uint8_t> buffer(65536);
    run_telemetry(
        state,
        [&](const std::vector<std::uint8_t>& framed) {
          ::sendto(udp.a, framed.data(), framed.size(), 0, reinterpret_cast<sockaddr*>(&udp.to),
                   sizeof udp.to);
        },
        [&] { return ::recv(udp.b, buffer.data(), buffer.size(), 0) > 0; });
  }
  state.counters["load_avg_1m"] = quic_load_average();
}

void BM_QuicHandshakeAndHello(benchmark::State& state) {
  auto runtime = varnell_core::async::Runtime::start({.thread_name = "bench-quic"}).value();
  auto share =
      remote::bind_share_endpoint(*runtime, {.bind_address = "127.0.0.1", .relay_enabled = false})
          .value();
  auto loop = remote::accept_engineers(
      share.endpoint, varnell_core::async::CountingSemaphore::create(remote::kConnectionPermits),
      [](quic::Incoming incoming, varnell_core::async::Permit) {
        auto connection = incoming.accept(10s);
        if (!connection) return;
        auto stream = (*connection)->accept_bi(10s);
        if (!stream) return;
        if (!wire::read_link_message(*stream->recv, wire::kHandshakeLimit)) return;
        const std::string accept = wire::write_hello_accept("Car 7");
        (void)wire::write_link_message(
            *stream->send,
            wire::encode_link_message(
                wire::LinkKind::Accept,
                std::span(reinterpret_cast<const std::uint8_t*>(accept.data()), accept.size())));
        std::this_thread::sleep_for(5ms);  // the answer leaves before the close
      });
  const auto code = wire::parse_engineer_code(share.code).value();
  auto engineer = quic::Endpoint::bind(*runtime, {}).value();
  for (auto _ : state) {
    auto connected = remote::connect_to_driver(*engineer, code.address, code.secret, "Desk 2");
    if (!connected) state.SkipWithError(connected.error().c_str());
    benchmark::DoNotOptimize(connected);
  }
  state.counters["load_avg_1m"] = quic_load_average();
  engineer->close();
  share.endpoint->close();
  loop.reset();
}

void BM_UdpRoundTripAnchor(benchmark::State& state) {
  UdpPair udp;
  std::vector<std::uint8_t> buffer(2048, 1);
  sockaddr_in from{};
  for (auto _ : state) {
    ::sendto(udp.a, buffer.data(), 200, 0, reinterpret_cast<sockaddr*>(&udp.to), sizeof udp.to);
    socklen_t len = sizeof from;
    ::recvfrom(udp.b, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    ::sendto(udp.b, buffer.data(), 200, 0, reinterpret_cast<sockaddr*>(&from), len);
    ::recv(udp.a, buffer.data(), buffer.size(), 0);
  }
  state.counters["load_avg_1m"] = quic_load_average();
}

void BM_Quic40MiBMessage(benchmark::State& state) {
  QuicLink link;
  // The largest message the link admits: its length (kind byte and payload) is 40 MiB.
  std::vector<std::uint8_t> payload((40u << 20) - 1, 7);
  const auto framed = wire::encode_link_message(wire::LinkKind::Reply, payload);
  for (auto _ : state) {
    std::thread writer([&] { (void)wire::write_link_message(*link.to_server.send, framed); });
    auto message = wire::read_link_message(*link.at_server.recv, wire::kAdmittedLimit);
    writer.join();
    if (!message) state.SkipWithError(message.error().c_str());
  }
  state.counters["load_avg_1m"] = quic_load_average();
}

void BM_Copy40MiBAnchor(benchmark::State& state) {
  std::vector<std::uint8_t> payload(40u << 20, 7);
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(payload);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["load_avg_1m"] = quic_load_average();
}

BENCHMARK(BM_QuicTelemetry60Hz)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_UdpTelemetry60HzAnchor)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_QuicHandshakeAndHello)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UdpRoundTripAnchor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Quic40MiBMessage)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Copy40MiBAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
