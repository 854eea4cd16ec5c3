// record --demo [--laps N] [--layout A|B|TILDE|C] FILE: runs the GT7 demo through the
// pipeline and records every processed packet, the first included, on a recorder thread, as
// the engine records a live session (packet k timed floor(k * 1000 / 60) ms, as from a 60 Hz
// console), until the game's lap counter completes its N-th lap (3 by default). Prints
// {"path":…,"samples":N,"laps":[ms,…]}, the laps being the game's last-lap times.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cars/car_catalog.h"
#include "commands.h"
#include "game_laps.h"
#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/raw/packet_type.h"
#include "json/json.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "number_option.h"
#include "output.h"
#include "recorder/recorder_thread.h"
#include "util/clock.h"
#include "util/uuid.h"
#include "varnell_core.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr std::string_view kRecordUsage =
    "usage: varnell-devtools record --demo [--laps N] [--layout A|B|TILDE|C] FILE\n";
constexpr std::uint64_t kMaxLaps = 1000;
// The engine's own bound on the Finish answer.
constexpr auto kFinishLimit = std::chrono::seconds(12);

struct RecordOptions {
  bool demo = false;
  std::uint64_t laps = 3;
  gt7::protocol::raw::PacketType layout = gt7::protocol::raw::PacketType::C;
  // Empty until a file name is seen, which lets the parser refuse a second name as well as a call
  // without one.
  std::optional<std::string> path;
};

// False at the first argument that does not fit. A `--laps` or `--layout` that comes last fails
// the i + 1 test and is then refused by the path branch for its leading "--", so it is not taken
// for the file name.
bool parse_record_options(Args args, RecordOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--demo") {
      options.demo = true;
    } else if ((arg == "--laps" || arg == "--layout") && i + 1 < args.size()) {
      const std::string_view value = args[++i];
      if (arg == "--laps") {
        // Accepts 1 to 1000, so "0", "1001", "-1" and "5x" are refused. Zero would end
        // run_record's loop before its first packet, and the recorder would get a Finish with no
        // Start before it.
        if (!read_number_option(value, options.laps, std::uint64_t{1}, kMaxLaps)) return false;
      } else {
        auto layout = gt7::protocol::raw::packet_type_from_str(value);
        if (!layout) return false;
        options.layout = *layout;
      }
    } else if (!options.path && !arg.starts_with("--")) {
      options.path = std::string(arg);
    } else {
      return false;
    }
  }
  return options.demo && options.path;
}

// The metadata the engine writes for a live GT7 recording, from its first packet.
recorder::file::RecordingMeta demo_meta(const gt7::protocol::raw::Gt7Packet& packet,
                                        gt7::protocol::raw::PacketType layout) {
  recorder::file::RecordingMeta meta;
  meta.formatVersion = 1;
  meta.game = model::GameId::Gt7;
  meta.appVersion = version();
  meta.startedUnixMs = util::now_unix_ms();
  meta.sessionId = util::new_uuid_v4();
  meta.carCode = packet.car_code;
  meta.carName = cars::gt7_car_name(packet.car_code);
  meta.category = gt7::protocol::raw::packet_text(packet);
  meta.packetMode = std::string(gt7::protocol::raw::packet_type_text(layout));
  meta.source = "live";
  meta.trackName = "Unknown Track";
  return meta;
}

}  // namespace

int run_record(Args args) {
  RecordOptions options;
  if (!parse_record_options(args, options)) return usage_error(kRecordUsage, "");
  auto recorder = recorder::spawn_recorder_thread();
  if (!recorder) return print_error(recorder.error());

  gt7::demo::DemoState demo = gt7::demo::build_demo_track(options.layout);
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  const model::EngineSettings settings;
  GameLaps laps;
  std::uint64_t samples = 0;
  while (laps.completed() < options.laps) {
    const auto datagram = gt7::demo::next_demo_packet(demo);
    auto received = pipeline.receive(datagram);
    // Datagrams refused here or not processed below leave `samples` alone, so they take no place
    // on the time line and the recorded times stay evenly spaced.
    if (!received) continue;
    if (pipeline.process(frame, settings).outcome != gt7::pipeline::StepOutcome::Processed)
      continue;
    // Start waits for the first processed packet because demo_meta takes the car from it. The same
    // packet is then sent as sample 0, after Start.
    if (samples == 0) {
      recorder->set_active_path(*options.path);
      recorder->send({recorder::RecorderMsg::Start{*options.path,
                                                   demo_meta(pipeline.packet(), options.layout)}});
    }
    // Worked out from the count each time, so rounding does not add up: samples 0, 1, 2 and 3 get
    // 0, 16, 33 and 50 ms and sample 60 gets exactly 1000, where adding 16 per packet would give
    // 960. The multiplication has to come first, since 1 / 60 is 0 in integers.
    const auto time_ms = static_cast<std::uint32_t>(samples * 1000 / 60);
    const auto layout =
        static_cast<std::uint8_t>(gt7::protocol::raw::packet_type_index(received->type));
    recorder->send(recorder::packet_msg(pipeline.decrypted().bytes(), time_ms, layout));
    ++samples;
    // Comes after the send, so the packet that completes the last lap is recorded too.
    laps.update(pipeline.packet().lap_count, pipeline.packet().last_lap_ms);
  }

  recorder->set_active_path(std::nullopt);
  auto [reply, answer] = recorder::finish_reply();
  recorder->send({recorder::RecorderMsg::Finish{std::move(reply)}});
  auto finished = answer.wait_for(kFinishLimit);
  // Two different failures: here the wait itself brought no answer, while below an answer came and
  // holds the recorder's error text. An answer that holds nothing means success.
  if (!finished)
    return print_error("recording flush: " +
                       std::string(recorder::finish_wait_text(finished.error())));
  if (*finished) return print_error(**finished);

  // Built only after the recorder has answered without an error, so a line on stdout stands for a
  // finished recording.
  json::Writer out;
  out.begin_object().key("path").string(*options.path).key("samples").uinteger(samples).key("laps");
  out.begin_array();
  for (std::int32_t ms : laps.times()) out.integer(ms);
  out.end_array().end_object();
  std::puts(out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools
