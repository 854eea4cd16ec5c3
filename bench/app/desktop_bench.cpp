// The desktop program on a private X display: the first paint after a warm start of the
// program, a page's `app_info` request through the bridge and the router and back, frames
// posted at 60 Hz to a page that acknowledges each one, and the scheme's answer for
// "index.html" (lookup and decompression).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/config/app_config.h"
#include "app/desktop/desktop.h"
#include "app/desktop/scheme.h"
#include "app/lib/bridge/bridge_message.h"
#include "bridge/scratch_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "managed_display.h"
#include "support/paths.h"
#include "support/run_command.h"
#include "support/shell_fixture.h"
#include "support/x_display.h"

namespace {

namespace desktop = varnell_app::desktop;
namespace json = varnell_core::json;
using namespace std::chrono_literals;

varnell_test::XDisplay& display() { return varnell_bench::managed_display(); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// A small page with the bridge, a shell over a scratch data directory, and the window.
struct PageRig {
  varnell_bench::ScratchDir dir;
  varnell_test::ShellFixture fixture{dir.path};
  std::unique_ptr<varnell_app::lib::runtime::Runtime> runtime =
      varnell_app::lib::runtime::Runtime::start().value();
  std::unique_ptr<desktop::Application> app;
  desktop::WebWindow* window = nullptr;
  std::shared_ptr<varnell_app::lib::state::EventChannel> channel;
  std::atomic<std::uint64_t> acks{0};
  // The steady clock's time of the last frame posted, and each acknowledgement's delay after
  // it (read on the GUI thread).
  std::atomic<std::int64_t> posted_ns{0};
  std::vector<double> ack_ms;

  bool open() {
    varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
    if (!display().error().empty()) return false;
    desktop::ApplicationOptions options;
    options.web_data_dir = dir.path / "webview";
    options.assets =
        [](std::string_view uri) -> varnell_core::Result<std::pair<std::string, std::string>> {
      if (desktop::scheme_asset_path(uri) == "/index.html")
        return std::pair(std::string("<!doctype html><p>bench</p>"), std::string("text/html"));
      return varnell_core::fail(std::string(desktop::kNoSuchAsset));
    };
    auto made = desktop::Application::create(std::move(options));
    if (!made) return false;
    app = std::move(made).value();
    app->set_bridge_handler([this](desktop::WebWindow& w, std::string text,
                                   desktop::BridgeReply reply) {
      if (text.find("\"frame_ack\"") != std::string::npos) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        ack_ms.push_back(static_cast<double>(std::chrono::nanoseconds(now).count() - posted_ns) /
                         1e6);
        ++acks;
      }
      varnell_app::lib::bridge::dispatch_bridge_message(
          *runtime, *fixture.shell, w.label(), text,
          [this, &w](std::int64_t id) { return channel = w.channel(id); }, std::move(reply));
    });
    desktop::WindowOptions window_options;
    window_options.label = "main";
    window_options.bridge = true;
    auto opened = app->open_window(window_options);
    if (!opened) return false;
    window = *opened;
    bool painted = false;
    window->on_first_paint([&painted] { painted = true; });
    return app->run_until([&] { return painted; }, 30s);
  }

  std::optional<std::string> eval(const std::string& expression, std::chrono::seconds limit = 60s) {
    std::optional<std::string> out;
    window->evaluate(expression, [&out](varnell_core::Result<std::string> v) {
      out = v ? *v : std::string("null");
    });
    app->run_until([&] { return out.has_value(); }, limit);
    return out;
  }
};

void BM_SchemeIndexHtml(benchmark::State& state) {
  for (auto _ : state) {
    auto asset = desktop::scheme_asset("varnell://localhost/index.html");
    if (!asset) state.SkipWithError("index.html missing");
    benchmark::DoNotOptimize(asset);
  }
}
BENCHMARK(BM_SchemeIndexHtml)->Unit(benchmark::kMicrosecond);

// Warm starts of the program with a screenshot at once: its own first-paint time.
void BM_FirstPaint(benchmark::State& state) {
  if (!display().error().empty()) return state.SkipWithError(display().error().c_str());
  varnell_bench::ScratchDir dir;
  std::vector<double> paints;
  for (auto _ : state) {
    const auto run = varnell_test::run_command(
        {(varnell_test::binary_dir() / "app" / "varnell").string(), "--data-dir",
         (dir.path / "d").string(), "--screenshot", (dir.path / "s.png").string(), "--after", "0"});
    auto line = json::parse(run.out.substr(0, run.out.find('\n')));
    if (run.exit_code != 0 || !line || !line->contains("firstPaintMs"))
      return state.SkipWithError(("no first paint: " + run.err).c_str());
    paints.push_back(line->at("firstPaintMs").get<double>());
    state.SetIterationTime(paints.back() / 1000.0);
  }
  state.counters["first_paint_p50_ms"] = percentile(paints, 0.5);
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// `app_info` from the page and back, timed in the page.
void BM_AppInfoRoundTrip(benchmark::State& state) {
  PageRig rig;
  if (!rig.open()) return state.SkipWithError("the page did not open");
  std::vector<double> all;
  for (auto _ : state) {
    const auto out = rig.eval(
        "(async () => { const ms = []; for (let i = 0; i < 200; ++i) { const t0 = "
        "performance.now();"
        " await window.__VARNELL_IPC__.invoke('request', {method: 'app_info', params: {}});"
        " ms.push(performance.now() - t0); } return ms; })()");
    auto values = json::parse(out.value_or("null"));
    if (!values || !values->is_array()) return state.SkipWithError("no answers");
    for (std::size_t i = 0; i < values->size(); ++i) all.push_back(values->at(i).get<double>());
    state.SetIterationTime(percentile(all, 0.5) / 1000.0);
  }
  state.counters["p50_ms"] = percentile(all, 0.5);
  state.counters["p99_ms"] = percentile(all, 0.99);
  // The page's clock counts whole milliseconds; the mean of all says more below one.
  double sum = 0;
  for (const double ms : all) sum += ms;
  state.counters["mean_ms"] = all.empty() ? 0.0 : sum / static_cast<double>(all.size());
  rig.runtime->stop();
}
BENCHMARK(BM_AppInfoRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Frames at 60 Hz, each posted only once the page acknowledged the one before (as the
// frame emitter paces them); the time from the post to the page's acknowledgement coming
// back (a bound of the post to onmessage), and the frames a second that reach the page.
void BM_FramePost60Hz(benchmark::State& state) {
  PageRig rig;
  if (!rig.open()) return state.SkipWithError("the page did not open");
  const auto subscribed = rig.eval(
      "(async () => { window.lat = []; const c = new window.__VARNELL_IPC__.Channel();"
      " c.onmessage = (m) => { window.lat.push(performance.timeOrigin + performance.now() - "
      "m.d.sent);"
      " window.__VARNELL_IPC__.invoke('request', {method: 'frame_ack', params: {}}); };"
      " await window.__VARNELL_IPC__.invoke('subscribe', {onEvent: c}); return true; })()");
  if (!subscribed || !rig.channel) return state.SkipWithError("no channel");
  std::vector<double> latencies;
  double fps = 0;
  for (auto _ : state) {
    rig.eval("(window.lat = [], true)");
    rig.ack_ms.clear();
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> posted{0};
    std::thread poster([&] {
      auto next = std::chrono::steady_clock::now();
      std::uint64_t acked_at_post = rig.acks.load();
      bool first = true;
      while (!stop) {
        next += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
        if (!first && rig.acks.load() == acked_at_post) continue;  // not acknowledged yet
        first = false;
        acked_at_post = rig.acks.load();
        const double sent = std::chrono::duration<double, std::milli>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        rig.posted_ns =
            std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
        rig.channel->send(R"({"t":"frame","d":{"sent":)" + json::format_f64(sent) + "}}");
        ++posted;
      }
    });
    const auto begin = std::chrono::steady_clock::now();
    rig.app->run_until([] { return false; }, 3s);
    stop = true;
    poster.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const auto out = rig.eval("window.lat");
    auto values = json::parse(out.value_or("null"));
    if (!values || !values->is_array()) return state.SkipWithError("no frames");
    for (std::size_t i = 0; i < values->size(); ++i)
      latencies.push_back(values->at(i).get<double>());
    fps = static_cast<double>(values->size()) / seconds;
    state.SetIterationTime(seconds);
  }
  // The page's clock is coarse against this one: the post to its acknowledgement's arrival
  // (a bound of the post to onmessage) is timed here on one clock.
  state.counters["p50_ms"] = percentile(rig.ack_ms, 0.5);
  state.counters["p99_ms"] = percentile(rig.ack_ms, 0.99);
  state.counters["page_clock_p50_ms"] = percentile(latencies, 0.5);
  state.counters["frames_per_s"] = fps;
  rig.runtime->stop();
}
BENCHMARK(BM_FramePost60Hz)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
