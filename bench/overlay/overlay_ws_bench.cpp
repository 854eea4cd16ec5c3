// The overlay's WebSocket sessions over loopback: 10 pages (Beast's client, a thread each)
// receiving 60 frames/s of about 5 KB and 10 events/s for 10 s, published as the shell's frame
// emitter and event fan-out do; the same with one page that stops reading after 1 s; beside
// them the anchor, the same frames written by one thread to 10 bare loopback TCP sockets. Each
// reports the slowest page's frames per second, the publish-to-receive latency (p50, p99, over
// every frame of every reading page), the CPU of the server's "gt7-overlay" threads (and of
// the publishing thread) as a share of one core, and the load average. Then 32 idle sessions'
// CPU over 5 s, and answer_overlay_request of "log" beside the bare parse and write of the
// same text.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "overlay/overlay_server.h"
#include "overlay/overlay_ws.h"

namespace {

namespace overlay = varnell_core::overlay;
namespace json = varnell_core::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using WsClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWsPages = 10;
constexpr auto kWsRun = 10s;
constexpr int kWsFrameHz = 60;
constexpr int kWsFramesPerEvent = 6;  // 10 events/s
constexpr std::size_t kWsFrameBytes = 5000;
constexpr std::string_view kWsSentKey = R"({"t":"frame","sent":)";

double ws_load_average() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  file >> one;
  return one;
}

// CPU seconds of this process's threads of that name (user and system).
double ws_thread_cpu_seconds(std::string_view name) {
  double ticks = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (std::string_view(stat).substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    ticks += static_cast<double>(utime + stime);
  }
  ::closedir(tasks);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ws_this_thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::int64_t ws_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(WsClock::now().time_since_epoch())
      .count();
}

std::string ws_frame_text() {
  std::string text = std::string(kWsSentKey) + std::to_string(ws_now_ns()) + R"(,"v":")";
  text.append(kWsFrameBytes - text.size() - 2, '7');
  return text.append("\"}");
}

// What one page saw: the latency of each frame and the count of events.
struct WsPageLog {
  std::vector<double> latency_us;
  int events = 0;
};

void ws_note(WsPageLog& log, std::string_view text) {
  if (!text.starts_with(kWsSentKey)) {
    ++log.events;
    return;
  }
  const std::int64_t sent = std::strtoll(text.data() + kWsSentKey.size(), nullptr, 10);
  log.latency_us.push_back(static_cast<double>(ws_now_ns() - sent) / 1000.0);
}

// One page on a thread of its own: reads until the session ends; `stall_after` > 0: stops
// reading that long after it opened (its receive buffer kept small so its writes stall soon).
class WsPage {
 public:
  WsPage(std::uint16_t port, std::chrono::milliseconds stall_after) {
    tcp::socket& socket = ws_.next_layer();
    socket.open(tcp::v4());
    if (stall_after.count() > 0) socket.set_option(asio::socket_base::receive_buffer_size(4096));
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    const std::string origin = "http://localhost:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
      request.set(beast::http::field::origin, origin);
    }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
    thread_ = std::thread([this, stall_after] {
      const auto opened = WsClock::now();
      beast::flat_buffer buffer;
      while (true) {
        if (stall_after.count() > 0 && WsClock::now() - opened > stall_after) {
          while (!done_) std::this_thread::sleep_for(10ms);
          return;
        }
        beast::error_code failed;
        ws_.read(buffer, failed);
        if (failed) return;
        const auto bytes = buffer.data();
        ws_note(log_, std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
        buffer.consume(buffer.size());
      }
    });
  }
  ~WsPage() {
    done_ = true;
    beast::error_code ignored;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    if (thread_.joinable()) thread_.join();
  }
  // After the session has ended (the server stopped).
  const WsPageLog& finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return log_;
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
  std::thread thread_;
  std::atomic<bool> done_{false};
  WsPageLog log_;
};

double ws_percentile(std::vector<double>& values, double share) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// Publishes frames at 60 Hz and every sixth an event, for kWsRun; the publishing thread's CPU.
double ws_publish_for_a_run(const std::function<void(const std::string&, bool)>& publish) {
  const double cpu_before = ws_this_thread_cpu_seconds();
  const auto begin = WsClock::now();
  const std::string event = R"({"t":"status","d":{"state":"running","source":"gt7","lap":3}})";
  for (int i = 0; i < kWsFrameHz * static_cast<int>(kWsRun / 1s); ++i) {
    std::this_thread::sleep_until(begin + i * std::chrono::microseconds(1'000'000 / kWsFrameHz));
    if (i % kWsFramesPerEvent == 0) publish(event, false);
    publish(ws_frame_text(), true);
  }
  return ws_this_thread_cpu_seconds() - cpu_before;
}

void ws_report(benchmark::State& state, std::vector<WsPageLog> logs, double seconds,
               double server_cpu, double publish_cpu) {
  std::vector<double> latency;
  double slowest = 1e9;
  int fewest_events = 1 << 30;
  for (const WsPageLog& log : logs) {
    slowest = std::min(slowest, static_cast<double>(log.latency_us.size()) / seconds);
    fewest_events = std::min(fewest_events, log.events);
    latency.insert(latency.end(), log.latency_us.begin(), log.latency_us.end());
  }
  state.counters["min_frames_per_s"] = slowest;
  state.counters["min_events"] = fewest_events;
  state.counters["p50_us"] = ws_percentile(latency, 0.5);
  state.counters["p99_us"] = ws_percentile(latency, 0.99);
  state.counters["server_cpu_pct"] = 100.0 * server_cpu / seconds;
  state.counters["publish_cpu_pct"] = 100.0 * publish_cpu / seconds;
  state.counters["load_avg_1m"] = ws_load_average();
}

overlay::SharedOverlayServer ws_started_server(std::uint16_t& port) {
  auto server = overlay::new_overlay_server(nullptr, nullptr, [] {});
  auto started = overlay::start_overlay_server(*server, 49850, std::nullopt);
  port = started ? *started : 0;
  return server;
}

// Arg 0: every page reads; 1: one of them stops after 1 s (the others' figures reported).
void BM_OverlayWsTenPages(benchmark::State& state) {
  const bool one_stalls = state.range(0) == 1;
  for (auto _ : state) {
    std::uint16_t port = 0;
    auto server = ws_started_server(port);
    if (port == 0) return state.SkipWithError("no port");
    std::vector<std::unique_ptr<WsPage>> pages;
    for (int i = 0; i < kWsPages; ++i)
      pages.push_back(std::make_unique<WsPage>(
          port, std::chrono::milliseconds(one_stalls && i == 0 ? 1000 : 0)));
    std::this_thread::sleep_for(100ms);
    const double server_before = ws_thread_cpu_seconds("gt7-overlay");
    const auto begin = WsClock::now();
    const double publish_cpu = ws_publish_for_a_run([&](const std::string& text, bool is_frame) {
      // As the frame emitter does: frames only while a page is there.
      if (is_frame && !overlay::overlay_has_clients(server->hub)) return;
      overlay::overlay_publish(*server, text, is_frame);
    });
    const double seconds = std::chrono::duration<double>(WsClock::now() - begin).count();
    const double server_cpu = ws_thread_cpu_seconds("gt7-overlay") - server_before;
    overlay::stop_overlay_server(*server);
    std::vector<WsPageLog> logs;
    for (std::size_t i = one_stalls ? 1 : 0; i < pages.size(); ++i)
      logs.push_back(pages[i]->finish());
    pages.clear();
    ws_report(state, std::move(logs), seconds, server_cpu, publish_cpu);
  }
}
BENCHMARK(BM_OverlayWsTenPages)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The anchor: the same frames and events, each written whole by one thread to 10 bare
// loopback sockets (a 4-byte length first), read by a thread per socket.
void BM_OverlayWsAnchorBareSockets(benchmark::State& state) {
  for (auto _ : state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t at_size = sizeof at;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener, kWsPages) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &at_size) != 0)
      return state.SkipWithError("no listener");
    std::vector<int> writers, readers;
    for (int i = 0; i < kWsPages; ++i) {
      readers.push_back(::socket(AF_INET, SOCK_STREAM, 0));
      if (::connect(readers.back(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return state.SkipWithError("no connection");
      writers.push_back(::accept(listener, nullptr, nullptr));
    }
    ::close(listener);
    std::vector<WsPageLog> logs(kWsPages);
    std::vector<std::thread> reading;
    for (int i = 0; i < kWsPages; ++i)
      reading.emplace_back(
          [fd = readers[static_cast<std::size_t>(i)], &log = logs[static_cast<std::size_t>(i)]] {
            std::string text;
            while (true) {
              std::uint32_t size = 0;
              if (::recv(fd, &size, sizeof size, MSG_WAITALL) != sizeof size) return;
              text.resize(size);
              if (::recv(fd, text.data(), size, MSG_WAITALL) != static_cast<ssize_t>(size)) return;
              ws_note(log, text);
            }
          });
    const auto begin = WsClock::now();
    const double publish_cpu = ws_publish_for_a_run([&](const std::string& text, bool) {
      const auto size = static_cast<std::uint32_t>(text.size());
      for (const int fd : writers) {
        ::send(fd, &size, sizeof size, MSG_NOSIGNAL);
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      }
    });
    const double seconds = std::chrono::duration<double>(WsClock::now() - begin).count();
    for (const int fd : writers) ::shutdown(fd, SHUT_RDWR);
    for (auto& thread : reading) thread.join();
    for (const int fd : writers) ::close(fd);
    for (const int fd : readers) ::close(fd);
    ws_report(state, std::move(logs), seconds, 0, publish_cpu);
  }
}
BENCHMARK(BM_OverlayWsAnchorBareSockets)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// 32 sessions that nothing is published to, for 5 s: what they cost the server's threads.
void BM_OverlayWsIdleSessions(benchmark::State& state) {
  for (auto _ : state) {
    std::uint16_t port = 0;
    auto server = ws_started_server(port);
    if (port == 0) return state.SkipWithError("no port");
    std::vector<std::unique_ptr<WsPage>> pages;
    for (int i = 0; i < 32; ++i) pages.push_back(std::make_unique<WsPage>(port, 0ms));
    std::this_thread::sleep_for(200ms);
    const double before = ws_thread_cpu_seconds("gt7-overlay");
    const auto begin = WsClock::now();
    std::this_thread::sleep_for(5s);
    const double seconds = std::chrono::duration<double>(WsClock::now() - begin).count();
    const double cpu = ws_thread_cpu_seconds("gt7-overlay") - before;
    overlay::stop_overlay_server(*server);
    pages.clear();
    state.counters["sessions"] = 32;
    state.counters["server_cpu_pct"] = 100.0 * cpu / seconds;
    state.counters["load_avg_1m"] = ws_load_average();
  }
}
BENCHMARK(BM_OverlayWsIdleSessions)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

constexpr std::string_view kWsLogRequest =
    R"({"id":7,"method":"log","params":{"level":"info","message":"overlay page ready"}})";

void BM_AnswerOverlayRequestLog(benchmark::State& state) {
  const overlay::RequestLink link = nullptr;  // "log" never reaches it
  for (auto _ : state)
    benchmark::DoNotOptimize(overlay::answer_overlay_request(kWsLogRequest, link));
  state.counters["load_avg_1m"] = ws_load_average();
}
BENCHMARK(BM_AnswerOverlayRequestLog);

// Its anchor: the kit's parse of the same text and its compact writing.
void BM_AnswerOverlayRequestAnchorParseDump(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = json::parse(kWsLogRequest);
    benchmark::DoNotOptimize(json::dump(*parsed));
  }
  state.counters["load_avg_1m"] = ws_load_average();
}
BENCHMARK(BM_AnswerOverlayRequestAnchorParseDump);

}  // namespace
