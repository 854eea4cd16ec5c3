// demo [--layout A|B|TILDE|C] [--laps N | --packets N] [--analyse]: runs the GT7 demo source
// through the full live path (encipher, decipher, decode, fill, derive) as fast as it can and
// prints a summary, or with --analyse each completed lap's analysis as one JSON line.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "demo_analysis.h"
#include "engine/settings/engine_settings.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "protocol/raw/packet_type.h"
#include "source/demo/demo_state.h"
#include "source/gt7_pipeline/gt7_pipeline.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;
using normalized::channel_index;

constexpr const char* kUsage =
    "usage: varnell-devtools demo [--layout A|B|TILDE|C] [--laps N | --packets N] [--analyse]\n";
constexpr std::uint64_t kMaxCount = 100'000'000;

bool parse_count(std::string_view text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= 1 && out <= kMaxCount;
}

std::string lap_time_text(double ms) {
  const auto total = static_cast<long long>(std::llround(ms));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%03lld", total / 60000, total / 1000 % 60,
                total % 1000);
  return buf;
}

struct Options {
  protocol::raw::PacketType layout = protocol::raw::PacketType::C;
  std::uint64_t laps = 0;     // run until this many laps completed, or
  std::uint64_t packets = 0;  // this many packets
  bool analyse = false;       // print each completed lap's analysis instead of the summary
};

bool parse_options(Args args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--analyse") {
      options.analyse = true;
      continue;
    }
    if (i + 1 >= args.size()) return false;
    const std::string_view value = args[++i];
    if (arg == "--layout") {
      auto layout = protocol::raw::packet_type_from_str(value);
      if (!layout) {
        std::fprintf(stderr, "error: --layout: %s\n", layout.error().c_str());
        return false;
      }
      options.layout = *layout;
    } else if (arg == "--laps" && options.packets == 0) {
      if (!parse_count(value, options.laps)) return false;
    } else if (arg == "--packets" && options.laps == 0) {
      if (!parse_count(value, options.packets)) return false;
    } else {
      return false;
    }
  }
  if (options.laps == 0 && options.packets == 0) options.laps = 3;
  return true;
}

}  // namespace

int run_demo(Args args) {
  Options options;
  if (!parse_options(args, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const std::clock_t cpu_start = std::clock();
  source::demo::DemoState demo = source::demo::build_demo_track(options.layout);
  source::gt7_pipeline::Gt7Pipeline pipeline;
  const engine::settings::EngineSettings settings;
  normalized::Frame frame;
  frame.source = static_cast<std::uint8_t>(normalized::FrameSource::Demo);

  std::map<std::size_t, std::uint64_t> sizes;
  std::uint64_t datagrams = 0, frames = 0, rejected = 0, dropped = 0;
  std::vector<double> laps;  // ms
  double lap_start_t = 0;
  double lap_count = std::nan("");
  std::optional<DemoLapAnalyser> analyser;
  if (options.analyse) analyser.emplace();

  while (options.packets ? datagrams < options.packets : laps.size() < options.laps) {
    const std::vector<std::uint8_t> datagram = source::demo::next_demo_packet(demo);
    ++datagrams;
    ++sizes[datagram.size()];
    if (!pipeline.receive(datagram)) {
      ++rejected;
      continue;
    }
    const auto step = pipeline.process(frame, settings);
    if (step.outcome != source::gt7_pipeline::StepOutcome::Processed) {
      ++dropped;
      continue;
    }
    ++frames;
    const double count = frame.v[channel_index("timing.lapCount")];
    if (!std::isnan(lap_count) && count != lap_count) {
      // The game's last lap, or the frame clock when a new cycle of ten laps cleared it.
      const double last = frame.v[channel_index("timing.lastLap")];
      laps.push_back(std::isfinite(last) ? last : frame.t - lap_start_t);
      if (analyser)
        if (auto text = analyser->close_lap(static_cast<std::int32_t>(lap_count), laps.back()))
          std::puts(text->c_str());
      lap_start_t = frame.t;
    }
    lap_count = count;
    if (analyser) analyser->push(frame, frame.t - lap_start_t);
  }
  if (options.analyse) return 0;
  const double cpu_s = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;

  std::printf("GT7 demo, layout %.*s\n",
              static_cast<int>(protocol::raw::packet_type_text(options.layout).size()),
              protocol::raw::packet_type_text(options.layout).data());
  std::printf("datagrams: %llu\n", static_cast<unsigned long long>(datagrams));
  for (const auto& [size, count] : sizes)
    std::printf("  %zu bytes: %llu\n", size, static_cast<unsigned long long>(count));
  std::printf("frames: %llu (rejected %llu, dropped %llu)\n",
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(rejected),
              static_cast<unsigned long long>(dropped));
  std::printf("laps completed: %zu\n", laps.size());
  for (std::size_t i = 0; i < laps.size(); ++i)
    std::printf("  lap %zu: %s\n", i + 1, lap_time_text(laps[i]).c_str());
  std::printf("at the end (t = %.0f ms):\n", frame.t);
  constexpr std::string_view kShown[] = {"vehicle.speed",
                                         "engine.rpm",
                                         "transmission.gear",
                                         "fuel.level",
                                         "fuel.percent",
                                         "timing.lapCount",
                                         "tyres.slipAvg",
                                         "motion.gLateral",
                                         "inputs.fullThrottlePctRolling",
                                         "surface.fl",
                                         "alerts.offTrackSurface"};
  for (std::string_view id : kShown) {
    const double value = frame.v[*normalized::find_channel(id)];
    if (std::isnan(value))
      std::printf("  %-30.*s absent\n", static_cast<int>(id.size()), id.data());
    else
      std::printf("  %-30.*s %.3f\n", static_cast<int>(id.size()), id.data(), value);
  }
  std::printf("cpu time: %.3f s\n", cpu_s);
  return 0;
}

}  // namespace varnell_devtools
