// Any bytes as a recording, played back as the engine does: every sample handed out once, in
// order and in polls of at most 241, each one decoded by the GT7 path or the frame decoder;
// the replay ends paused at its duration. Never a crash.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>

#include "gt7/pipeline/gt7_pipeline.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "recorder/file/recording_reader.h"
#include "recorder/frame/recorded_frame.h"
#include "recorder/replay/replay_player.h"

namespace vc = varnell_core;
namespace replay = vc::recorder::replay;

namespace {

class StepClock final : public vc::platform::MonotonicClock {
 public:
  time_point now() override { return now_; }
  void sleep_for(duration length) override { now_ += length; }

 private:
  time_point now_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vc::recorder::file::MemorySource bytes(std::span<const std::uint8_t>(data, size));
  auto read = vc::recorder::file::read_recording(bytes);
  if (!read || read->samples.empty()) return 0;
  StepClock clock;
  replay::ReplaySource source;
  source.meta = read->meta;
  source.samples = std::move(read->samples);
  source.last_reading = clock.now();
  const bool gt7 = source.meta.game == vc::model::GameId::Gt7;

  vc::gt7::pipeline::Gt7Pipeline pipeline;
  vc::normalized::Frame frame;
  const vc::model::EngineSettings settings;
  const double duration = replay::replay_duration(source);
  // Big steps, so a long recording takes few empty polls.
  const auto step = std::chrono::milliseconds(static_cast<std::int64_t>(duration / 16) + 1);
  std::size_t handed = 0;
  while (source.playing) {
    const auto due = replay::poll_replay(source, clock);
    if (due.size() > replay::kMaxSamplesPerPoll) __builtin_trap();
    for (const auto& sample : due) {
      if (!(sample == source.samples[handed++])) __builtin_trap();
      if (gt7) {
        if (sample.kind > 3) __builtin_trap();
        if (pipeline.receive_deciphered(sample.payload,
                                        vc::gt7::protocol::raw::kPacketTypes[sample.kind]))
          pipeline.process(frame, settings);
      } else {
        (void)vc::recorder::frame::decode_recorded_frame(sample.payload);
      }
    }
    clock.sleep_for(step);
  }
  if (handed != source.samples.size()) __builtin_trap();
  if (replay::replay_state(source, clock.now()).positionMs != duration) __builtin_trap();
  return 0;
}
