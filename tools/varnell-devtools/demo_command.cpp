// demo [--layout A|B|TILDE|C] [--laps N | --packets N] [--analyse] [--notices] [--snapshot]
//      [--reference-mode best|previous|selected] [--store [--data-dir DIR]]: runs the GT7
// demo source through the full live path (encipher, decipher, decode, fill, derive, live
// session tracking) as fast as it can and prints a summary; with --analyse each completed
// lap's analysis as one JSON line; with --notices each session notice as one JSON line and
// then the session channels of the last frame; with --snapshot, last, the session
// snapshot's JSON text; with --store the laps are also stored in "gt7.db" of the data
// directory (--data-dir DIR, else the user's) as the session writer stores a live session.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_analysis_json.h"
#include "commands.h"
#include "data_dir_option.h"
#include "demo_store.h"
#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/raw/packet_type.h"
#include "live_path.h"
#include "model/engine_settings.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "number_option.h"
#include "output.h"
#include "platform/data_dir.h"
#include "session/live/snapshot.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;
using normalized::channel_index;

constexpr const char* kUsage =
    "usage: varnell-devtools demo [--layout A|B|TILDE|C] [--laps N | --packets N] [--analyse] "
    "[--notices] [--snapshot] [--reference-mode best|previous|selected]\n"
    "       [--store [--data-dir DIR]]\n";
// Upper bound for both --laps and --packets; the lower bound is 1, which leaves 0 free to mean
// "not given".
constexpr std::uint64_t kMaxCount = 100'000'000;

// Rounds to whole milliseconds before splitting, so a carry reaches the seconds and minutes:
// 59999.6 becomes 60000 and gives "1:00.000". There is no hours field; an hour reads "60:00.000".
std::string lap_time_text(double ms) {
  const auto total = static_cast<long long>(std::llround(ms));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%03lld", total / 60000, total / 1000 % 60,
                total % 1000);
  return buf;
}

// laps and packets are alternative stop conditions, and at most one of them is non-zero after a
// successful parse.
struct DemoOptions {
  gt7::protocol::raw::PacketType layout = gt7::protocol::raw::PacketType::C;
  std::uint64_t laps = 0;     // run until this many laps completed, or
  std::uint64_t packets = 0;  // this many packets
  bool analyse = false;       // print each completed lap's analysis instead of the summary
  bool notices = false;       // print the session notices and the last channels instead
  bool store = false;         // store the laps in "gt7.db"
  std::optional<std::filesystem::path> data_dir;
  bool snapshot = false;  // print the session snapshot at the end instead of the summary
  model::ReferenceMode reference_mode = model::ReferenceMode::Best;
};

// Flags without a value are handled first and continue; whatever is left takes the next argument
// as its value. On false the options may be partly filled and must not be used, and run_demo
// answers with the usage text and 2.
bool parse_demo_options(Args args, DemoOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--analyse") {
      options.analyse = true;
      continue;
    }
    if (arg == "--notices") {
      options.notices = true;
      continue;
    }
    if (arg == "--store") {
      options.store = true;
      continue;
    }
    if (arg == "--snapshot") {
      options.snapshot = true;
      continue;
    }
    // A value option in last place has nothing to read and fails here, as does an unknown word in
    // last place.
    if (i + 1 >= args.size()) return false;
    const std::string_view value = args[++i];
    if (arg == "--data-dir") {
      options.data_dir = std::filesystem::path(value);
      continue;
    }
    if (arg == "--layout") {
      auto layout = gt7::protocol::raw::packet_type_from_str(value);
      if (!layout) {
        std::fprintf(stderr, "error: --layout: %s\n", layout.error().c_str());
        return false;
      }
      options.layout = *layout;
    } else if (arg == "--reference-mode") {
      const auto mode = model::reference_mode_from_str(value);
      if (!mode) return false;
      options.reference_mode = *mode;
    } else if (arg == "--laps" && options.packets == 0) {
      // Each count is accepted only while the other is still 0, which makes them exclusive in
      // either order: after "--laps 5", "--packets 100" matches no branch and ends in the final
      // else. Repeating the same option overwrites its earlier value.
      if (!read_number_option(value, options.laps, std::uint64_t{1}, kMaxCount)) return false;
    } else if (arg == "--packets" && options.laps == 0) {
      if (!read_number_option(value, options.packets, std::uint64_t{1}, kMaxCount)) return false;
    } else {
      return false;
    }
  }
  // Without this default both counts would be 0 and the loop in run_demo would end before the
  // first datagram.
  if (options.laps == 0 && options.packets == 0) options.laps = 3;
  // A data directory without --store is refused, since nothing would be written there.
  return options.store || !options.data_dir;
}

}  // namespace

// --game anywhere among the arguments hands the whole list, unparsed, to run_game_demo. Otherwise
// one loop feeds generated datagrams through the live path until the chosen count is reached,
// passing the notices of each processed frame to the store first and then to the printers. Bad
// options return 2 and a storage failure during the run returns 1.
int run_demo(Args args) {
  for (std::string_view arg : args)
    if (arg == "--game") return run_game_demo(args);
  DemoOptions options;
  if (!parse_demo_options(args, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Processor time, not wall time. It is read before the track is built, so the reported figure
  // includes that work as well as any storing.
  const std::clock_t cpu_start = std::clock();
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(options.layout);
  model::EngineSettings settings;
  settings.referenceMode = options.reference_mode;
  LivePath live("DEMO Circuit", normalized::FrameSource::Demo, settings);
  // Stays empty without --store, and is opened before the first datagram so that a storage failure
  // ends the command before any frame is run.
  std::optional<DemoStore> store;
  if (options.store) {
    const auto dir = data_dir_option(options.data_dir);
    if (!dir) return print_error(platform::kDataDirNotAbsolute);
    auto opened = DemoStore::open(*dir);
    if (!opened) return print_error(opened.error());
    store.emplace(std::move(opened).value());
  }

  // An ordered map, so the summary lists the datagram sizes from smallest to largest.
  std::map<std::size_t, std::uint64_t> sizes;
  std::uint64_t datagrams = 0, frames = 0, rejected = 0, dropped = 0;
  std::vector<session::records::SessionNotice> notices;
  // A reference and not a copy: the loop condition below must see the list grow as feed completes
  // laps.
  const auto& laps = live.session().laps;
  // With --packets every generated datagram counts, including rejected and dropped ones. With
  // --laps the run ends after the datagram that completes the last wanted lap.
  while (options.packets ? datagrams < options.packets : laps.size() < options.laps) {
    const std::vector<std::uint8_t> datagram = gt7::demo::next_demo_packet(demo);
    ++datagrams;
    ++sizes[datagram.size()];
    // The vector is reused, so it is emptied before each feed; otherwise notices of an earlier
    // datagram could be stored and printed again.
    notices.clear();
    const LivePath::Outcome outcome = live.feed(datagram, notices);
    if (outcome == LivePath::Outcome::Rejected) ++rejected;
    if (outcome == LivePath::Outcome::Dropped) ++dropped;
    // Rejected and dropped datagrams are counted but go no further, so frames + rejected + dropped
    // accounts for the datagrams when these are the only outcomes.
    if (outcome != LivePath::Outcome::Processed) continue;
    ++frames;
    if (store) {
      if (auto stored = store->on_notices(live.session(), live.packet(), notices); !stored) {
        std::fprintf(stderr, "error: %s\n", stored.error().c_str());
        return 1;
      }
    }
    for (const auto& notice : notices) {
      if (options.notices) std::puts(session::records::session_notice_json(notice).c_str());
      // get_if gives null for the other kinds of notice, so only a completed lap can go on to the
      // analysis.
      const auto* completed = std::get_if<session::records::LapCompleted>(&notice);
      if (!options.analyse || !completed) continue;
      if (auto detail = session::live::take_lap_detail(live.session(), completed->lap.lapId))
        std::puts(analysis::write_lap_analysis_json(detail->second).c_str());
    }
  }
  // The stored session is ended before the closing output, so a failure here returns 1 without the
  // channels, snapshot or summary.
  if (store) {
    if (auto closed = store->close(); !closed) {
      std::fprintf(stderr, "error: %s\n", closed.error().c_str());
      return 1;
    }
  }
  if (options.notices) std::puts(session_channels_line(live.frame()).c_str());
  if (options.snapshot)
    std::puts(session::records::session_snapshot_json(
                  session::live::live_session_snapshot(live.session()))
                  .c_str());
  // Any of these three modes replaces the summary, while --store alone still prints it.
  if (options.analyse || options.notices || options.snapshot) return 0;
  const normalized::Frame& frame = live.frame();
  // Taken before the summary is printed, so its own output is not part of the time.
  const double cpu_s = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;

  // The text is printed by explicit length; the precision argument of %.*s must be an int, hence
  // the cast.
  std::printf("GT7 demo, layout %.*s\n",
              static_cast<int>(gt7::protocol::raw::packet_type_text(options.layout).size()),
              gt7::protocol::raw::packet_type_text(options.layout).data());
  std::printf("datagrams: %llu\n", static_cast<unsigned long long>(datagrams));
  for (const auto& [size, count] : sizes)
    std::printf("  %zu bytes: %llu\n", size, static_cast<unsigned long long>(count));
  std::printf("frames: %llu (rejected %llu, dropped %llu)\n",
              static_cast<unsigned long long>(frames), static_cast<unsigned long long>(rejected),
              static_cast<unsigned long long>(dropped));
  std::printf("laps completed: %zu\n", laps.size());
  for (const auto& lap : laps)
    std::printf("  lap %d: %s\n", lap.summary.number, lap_time_text(lap.summary.timeMs).c_str());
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
    // The lookup result is dereferenced without a test, so each id listed in kShown must name an
    // existing channel.
    const double value = frame.v[*normalized::find_channel(id)];
    // NaN marks a channel without a value and is shown as "absent", which keeps it apart from a
    // real 0.000.
    if (std::isnan(value))
      std::printf("  %-30.*s absent\n", static_cast<int>(id.size()), id.data());
    else
      std::printf("  %-30.*s %.3f\n", static_cast<int>(id.size()), id.data(), value);
  }
  std::printf("cpu time: %.3f s\n", cpu_s);
  return 0;
}

}  // namespace varnell_devtools
