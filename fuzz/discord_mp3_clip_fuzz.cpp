// Any bytes as a clip handed to a call: the decoder either refuses them with a reason, and the
// call's track then fails, saying "Errored(…)" once to a handler, or gives a bounded stretch of
// finite sound at a rate the resampler takes to 48 kHz. (Only the first tenth of a second is
// resampled: the filter's set-up would otherwise cost more than the decoding under test.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/mp3_clip.h"
#include "discord/voice/playback/resample.h"

namespace playback = varnell_discord::voice::playback;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> clip(data, size);
  const auto mono = playback::decode_mp3_clip(clip);
  if (!mono) {
    check(!mono.error().empty());
    playback::CallTracks tracks;
    auto track = tracks.play(clip);
    int told = 0;
    check(!track.get_info());
    check(track
              .add_error_handler([&](const playback::TrackInfo& info) {
                ++told;
                check(playback::play_mode_text(info.mode) == "Errored(" + mono.error() + ")");
              })
              .ok());
    check(told == 1 && !tracks.has_audio());
    return 0;
  }
  check(mono->rate > 0 && mono->rate <= 384'000);
  check(!mono->samples.empty() &&
        mono->samples.size() <= static_cast<std::size_t>(mono->rate) * playback::kMaxClipSeconds);
  for (const float sample : mono->samples) check(std::isfinite(sample));
  const std::span<const float> head(mono->samples.data(),
                                    std::min<std::size_t>(mono->samples.size(), mono->rate / 10));
  const auto resampled = playback::resample_to_playback_rate(head, mono->rate);
  check(resampled.ok());
  const double expected = static_cast<double>(head.size()) * playback::kPlaybackRate / mono->rate;
  check(std::abs(static_cast<double>(resampled->size()) - expected) <= 64.0);
  for (const float sample : *resampled) check(std::isfinite(sample));
  return 0;
}
