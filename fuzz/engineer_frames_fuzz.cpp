// The race engineer through VoiceStep on frames of any values (NaN, infinities, 1e300,
// negatives, frames shorter than the catalogue), laps, standings, settings and new sessions
// read from the input. Every call is a catalogue clip with its tier, or Max's; the engineer's
// calls stand at least 5,000 ms apart unless the engineer may have been reset in between.
//
// Input: records, each an op byte then its bytes: 0 frame (a byte k, k changes of [channel
// u16, value f64 bits], a frame length u16, a time step i32 ms), 1 lap (number i32, time f64,
// flags byte, off-track u8, sector count byte, that many f64), 2 settings (a byte: bit 0 on,
// bit 1 essential), 3 new session, 4 standings (a byte n, n cars of [best f64, flags byte]).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "byte_reader.h"
#include "engineer/queue/clip_catalogue.h"
#include "engineer/voice/voice_step.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace {

using namespace varnell_core;
using normalized::channel_index;

using Reader = varnell_fuzz::ByteReader;

void check_call(const model::EngineerCall& call) {
  if (call.id == "max") {
    if (call.tier != model::CallTier::Critical) std::abort();
    return;
  }
  const auto clip = engineer::queue::find_clip(call.id);
  if (!clip || engineer::queue::clip_spec(*clip).tier != call.tier) std::abort();
  if (!call.clips.empty() || call.note) std::abort();
}

// Whether this frame may reset the engineer (and so forget when it last spoke).
bool may_reset(const engineer::queue::EngineerQueue& q, std::span<const double> v, double t) {
  if (q.now_ms > t + 1'000) return true;
  const std::size_t lap_index = channel_index("timing.lapCount");
  const bool has_lap = lap_index < v.size() && std::isfinite(v[lap_index]);
  const bool dropped = q.last_lap_count && has_lap && *q.last_lap_count > v[lap_index];
  return q.armed && (dropped || (q.away_since && t - *q.away_since >= 5'000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  engineer::voice::VoiceStep voice;
  model::EngineSettings on;
  on.engineerEnabled = true;
  voice.on_settings(on);
  normalized::Values values = normalized::absent_values();
  std::vector<model::CarStanding> standings;
  double t = 0;
  double last_call = -INFINITY;  // the engineer's last call since the last possible reset
  std::uint8_t op = 0;
  while (in.take(op)) {
    switch (op % 5) {
      case 0: {
        std::uint8_t changes = 0;
        std::uint16_t length = 0;
        std::int32_t step = 0;
        if (!in.take(changes)) return 0;
        for (int i = 0; i < changes % 16; ++i) {
          std::uint16_t channel = 0;
          double value = 0;
          if (!in.take(channel) || !in.take(value)) return 0;
          values[channel % normalized::kChannelCount] = value;
        }
        if (!in.take(length) || !in.take(step)) return 0;
        t += step % 100'000;
        const std::span<const double> frame(values.data(),
                                            std::min<std::size_t>(length, values.size()));
        const bool reset = !voice.enabled || may_reset(voice.engineer, frame, t);
        const auto calls = voice.on_frame(frame, t);
        if (reset) last_call = -INFINITY;
        if (calls.rule) {
          check_call(*calls.rule);
          if (t - last_call < 5'000) std::abort();
        }
        // A call held back by the quiet flag also counts as spoken.
        if (voice.engineer.last_spoken_ms == t) last_call = t;
        if (calls.max) check_call(*calls.max);
        break;
      }
      case 1: {
        session::records::LapSummary lap;
        std::uint8_t flags = 0, off = 0, sectors = 0;
        if (!in.take(lap.number) || !in.take(lap.timeMs) || !in.take(flags) || !in.take(off) ||
            !in.take(sectors))
          return 0;
        lap.valid = flags & 1;
        lap.estimated = flags & 2;
        if (flags & 4) lap.invalidReason = "offTrack";
        lap.offTrackEvents = off;
        for (int i = 0; i < sectors % 8; ++i) {
          double s = 0;
          if (!in.take(s)) return 0;
          lap.sectorTimes.push_back(std::isnan(s) ? std::nullopt : std::optional<double>(s));
        }
        voice.on_lap(lap, values, standings);
        break;
      }
      case 2: {
        std::uint8_t bits = 0;
        if (!in.take(bits)) return 0;
        model::EngineSettings s;
        s.engineerEnabled = bits & 1;
        s.engineerLevel = bits & 2 ? model::EngineerLevel::Essential : model::EngineerLevel::Normal;
        if (s.engineerEnabled && !voice.enabled) last_call = -INFINITY;
        voice.on_settings(s);
        break;
      }
      case 3:
        voice.on_new_session();
        last_call = -INFINITY;
        break;
      default: {
        std::uint8_t count = 0;
        if (!in.take(count)) return 0;
        standings.assign(count % 6, {});
        for (auto& car : standings) {
          double best = 0;
          std::uint8_t flags = 0;
          if (!in.take(best) || !in.take(flags)) return 0;
          if (flags & 1) car.bestLapMs = best;
          car.player = flags & 2;
        }
        break;
      }
    }
  }
  return 0;
}
