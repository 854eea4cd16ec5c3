// The overlay server over loopback: answers of the index page per second with 1 and 8 clients
// (each a connection, one GET, the answer read to its close), beside its anchor, a bare
// loopback connect and close; the decision for one head (parse, access check, route) beside
// the bare head scan; a start and stop. Each with the 1-minute load average.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "overlay/loopback_socket.h"
#include "overlay/overlay_http.h"
#include "overlay/overlay_server.h"

namespace {

namespace overlay = varnell_core::overlay;

const std::string kOverlayPage(2000, 'p');  // about the size of the built index.html

double overlay_load_average() {
  std::ifstream file("/proc/loadavg");
  double one = 0;
  file >> one;
  return one;
}

overlay::SharedOverlayServer overlay_page_server() {
  return overlay::new_overlay_server(
      [](std::string_view) -> std::optional<overlay::OverlayAsset> {
        return overlay::OverlayAsset{{kOverlayPage.begin(), kOverlayPage.end()}, "text/html"};
      },
      nullptr, [] {});
}

// No receive time-out: the answers come.
int overlay_connect(std::uint16_t port) { return overlay::test_sockets::connect_loopback(port, 0); }

// One GET and the whole answer: its size, 0 when it failed.
std::size_t overlay_get_index(std::uint16_t port, const std::string& request) {
  const int fd = overlay_connect(port);
  if (fd < 0) return 0;
  std::size_t got = 0;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    char chunk[8192];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
      got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

struct RunningOverlay {
  overlay::SharedOverlayServer server = overlay_page_server();
  std::uint16_t port = 0;
  RunningOverlay() {
    auto started = overlay::start_overlay_server(*server, 47850, std::nullopt);
    if (started) port = *started;
  }
  ~RunningOverlay() { overlay::stop_overlay_server(*server); }
};

void BM_OverlayGetIndex(benchmark::State& state) {
  // One server for every thread of every run, kept until the program ends.
  static RunningOverlay running;
  if (running.port == 0) return state.SkipWithError("no port");
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port) + "\r\n\r\n";
  for (auto _ : state) {
    if (overlay_get_index(running.port, request) <= kOverlayPage.size())
      return state.SkipWithError("short");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["answers_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (state.thread_index() == 0) state.counters["load_avg_1m"] = overlay_load_average();
}
BENCHMARK(BM_OverlayGetIndex)->Threads(1)->Threads(8)->UseRealTime();

// The anchor: a loopback connection to a listener that accepts and closes at once.
void BM_LoopbackConnectAnchor(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::listen(listener, 128);
  socklen_t size = sizeof at;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
  const std::uint16_t port = ntohs(at.sin_port);
  for (auto _ : state) {
    const int fd = overlay_connect(port);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ::close(accepted);
    ::close(fd);
  }
  ::close(listener);
  state.counters["load_avg_1m"] = overlay_load_average();
}
BENCHMARK(BM_LoopbackConnectAnchor)->UseRealTime();

const std::string kOverlayPhoneHead =
    "GET /?screen=2&phone=1&key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n"
    "User-Agent: Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 Chrome/120.0 Mobile\r\n"
    "Accept: text/html,application/xhtml+xml\r\nAccept-Language: en-GB,en;q=0.9\r\n"
    "Accept-Encoding: gzip, deflate\r\nCookie: theme=dark; vn=abcdefghijklmnopqrstuvwx\r\n"
    "Connection: keep-alive\r\n\r\n";

// The decision for one phone's head: scan, parse, access check, route (the asset link a
// constant answer, so the page's decompression is not counted).
void BM_OverlayDecideHead(benchmark::State& state) {
  const auto key = std::make_shared<const std::string>("abcdefghijklmnopqrstuvwx");
  const overlay::AssetLink assets = [](std::string_view) -> std::optional<overlay::OverlayAsset> {
    return overlay::OverlayAsset{{}, "text/html"};
  };
  for (auto _ : state) {
    const auto scan = overlay::scan_head(kOverlayPhoneHead);
    auto route = overlay::overlay_route(std::string_view(kOverlayPhoneHead).substr(0, scan.length),
                                        false, key, 37850, assets);
    benchmark::DoNotOptimize(route);
  }
  state.counters["load_avg_1m"] = overlay_load_average();
}
BENCHMARK(BM_OverlayDecideHead);

// Its anchor: the head scan alone.
void BM_OverlayScanHeadAnchor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(overlay::scan_head(kOverlayPhoneHead));
}
BENCHMARK(BM_OverlayScanHeadAnchor);

void BM_OverlayStartStop(benchmark::State& state) {
  auto server = overlay_page_server();
  for (auto _ : state) {
    auto started = overlay::start_overlay_server(*server, 48850, std::nullopt);
    if (!started) return state.SkipWithError(started.error().c_str());
    overlay::stop_overlay_server(*server);
  }
  state.counters["load_avg_1m"] = overlay_load_average();
}
BENCHMARK(BM_OverlayStartStop)->UseRealTime();

}  // namespace
