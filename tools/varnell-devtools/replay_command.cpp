// replay FILE [--speed X] [--seek MS]: loads a recording and plays it as the engine does, on
// a stepped clock: poll, 4 ms on, until the replay pauses itself at its end (after an empty
// poll, the turns that would find nothing either are counted and stepped over at once). GT7 samples
// go through the pipeline's entry for deciphered packets, frame samples through the frame record's
// decoder (one that fails is skipped). --speed and --seek apply before the first poll; the samples
// a seek skips are processed uncounted, as the engine's catch-up does. Prints
// {"samples":N,"delivered":D,"polls":P,"maxPerPoll":M,"durationMs":T,"laps":[ms,…]}: D samples
// handed out by P polls, at most M by one; the laps the game's counter completes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "commands.h"
#include "game_laps.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/raw/packet_type.h"
#include "json/json.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "number_option.h"
#include "output.h"
#include "platform/monotonic_clock.h"
#include "recorder/frame/recorded_frame.h"
#include "recorder/replay/replay_player.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr std::string_view kReplayUsage =
    "usage: varnell-devtools replay FILE [--speed X] [--seek MS]\n";
// The engine's replay turn.
constexpr auto kPollInterval = std::chrono::milliseconds(4);

struct ReplayOptions {
  std::optional<std::string> path;
  std::optional<double> speed;
  std::optional<double> seek_ms;
};

bool parse_replay_options(Args args, ReplayOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if ((arg == "--speed" || arg == "--seek") && i + 1 < args.size()) {
      double value = 0;
      if (!read_number_option(args[++i], value)) return false;
      (arg == "--speed" ? options.speed : options.seek_ms) = value;
    } else if (!options.path && !arg.starts_with("--")) {
      options.path = std::string(arg);
    } else {
      return false;
    }
  }
  return options.path.has_value();
}

// A clock that moves only when told, so the replay runs as fast as it can in replay time.
class SteppedClock final : public platform::MonotonicClock {
 public:
  time_point now() override { return now_; }
  void sleep_for(duration length) override { now_ += length; }

 private:
  time_point now_{};
};

// After a poll that found nothing due: how many of the following 4 ms turns would find
// nothing either (the next sample lies beyond them). The tool counts those polls without
// making them, so that a gap of days in a recording costs one step, and the count stays the
// engine's.
std::uint64_t empty_turns_ahead(const recorder::replay::ReplaySource& replay, SteppedClock& clock) {
  if (replay.next >= replay.samples.size() || !(replay.speed > 0)) return 0;
  const double now_ms = recorder::replay::replay_clock(replay, clock.now());
  const double gap_ms =
      (static_cast<double>(replay.samples[replay.next].time_ms) - now_ms) / replay.speed;
  const double turn_ms = std::chrono::duration<double, std::milli>(kPollInterval).count();
  // One turn short of the sample, so that rounding never skips the turn that is due.
  const double turns = std::floor(gap_ms / turn_ms) - 1;
  return turns > 0 ? static_cast<std::uint64_t>(std::min(turns, 1e15)) : 0;
}

// The engine's processing of replayed samples, reduced to the game's lap counter.
class ReplayProcessing {
 public:
  explicit ReplayProcessing(model::GameId game) : gt7_(game == model::GameId::Gt7) {}

  void process(const recorder::replay::RecordedSample& sample) {
    if (!gt7_) {
      auto decoded = recorder::frame::decode_recorded_frame(sample.payload);
      if (decoded) laps_.update(decoded->input.lap_count, decoded->input.last_lap_ms);
      return;
    }
    if (sample.kind >= gt7::protocol::raw::kPacketTypeCount) return;
    if (!pipeline_.receive_deciphered(sample.payload,
                                      gt7::protocol::raw::kPacketTypes[sample.kind]))
      return;
    if (pipeline_.process(frame_, settings_).outcome == gt7::pipeline::StepOutcome::Processed)
      laps_.update(pipeline_.packet().lap_count, pipeline_.packet().last_lap_ms);
  }

  const GameLaps& laps() const { return laps_; }

 private:
  bool gt7_;
  gt7::pipeline::Gt7Pipeline pipeline_;
  normalized::Frame frame_;
  const model::EngineSettings settings_;
  GameLaps laps_;
};

}  // namespace

int run_replay(Args args) {
  ReplayOptions options;
  if (!parse_replay_options(args, options)) return usage_error(kReplayUsage, "");
  SteppedClock clock;
  auto loaded = recorder::replay::load_replay(*options.path, clock);
  if (!loaded) return print_error(loaded.error());
  recorder::replay::ReplaySource& replay = *loaded;
  ReplayProcessing processing(replay.meta.game);

  if (options.speed) recorder::replay::set_replay_speed(replay, *options.speed, clock);
  if (options.seek_ms) {
    recorder::replay::seek_replay(replay, *options.seek_ms, clock);
    for (std::size_t i = 0; i < replay.next; ++i) processing.process(replay.samples[i]);
  }

  std::uint64_t delivered = 0, polls = 0;
  std::size_t most = 0;
  for (;;) {
    const auto due = recorder::replay::poll_replay(replay, clock);
    ++polls;
    delivered += due.size();
    most = std::max(most, due.size());
    for (const auto& sample : due) processing.process(sample);
    if (!replay.playing) break;
    if (due.empty()) {
      const std::uint64_t skipped = empty_turns_ahead(replay, clock);
      polls += skipped;
      clock.sleep_for(kPollInterval * static_cast<std::int64_t>(skipped));
    }
    clock.sleep_for(kPollInterval);
  }

  json::Writer out;
  out.begin_object()
      .key("samples")
      .uinteger(replay.samples.size())
      .key("delivered")
      .uinteger(delivered)
      .key("polls")
      .uinteger(polls)
      .key("maxPerPoll")
      .uinteger(most)
      .key("durationMs")
      .f64(recorder::replay::replay_duration(replay))
      .key("laps")
      .begin_array();
  for (std::int32_t ms : processing.laps().times()) out.integer(ms);
  out.end_array().end_object();
  std::puts(out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools
