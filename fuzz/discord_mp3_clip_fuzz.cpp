// Any bytes as a clip handed to a call: the track either fails to play, saying so once to a
// handler as "Errored(…)", or plays a bounded stretch of finite stereo sound that mixes to
// finite frames and ends.
#include <array>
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
  if (const auto pcm = playback::prepare_clip_pcm(clip)) {
    const std::size_t limit = std::size_t{playback::kPlaybackRate} * playback::kMaxClipSeconds * 2;
    // soxr's filter may add a few samples at a rate change.
    check(!pcm->empty() && pcm->size() <= limit + 1024 && pcm->size() % 2 == 0);
    for (const float sample : *pcm) check(std::isfinite(sample));
  }
  playback::CallTracks tracks;
  auto track = tracks.play(clip);
  int told = 0;
  if (!track.get_info()) {
    check(track
              .add_error_handler([&](const playback::TrackInfo& info) {
                ++told;
                check(playback::play_mode_text(info.mode).rfind("Errored(", 0) == 0);
              })
              .ok());
    check(told == 1);
    check(!tracks.has_audio());
    return 0;
  }
  std::array<float, playback::kFrameSamples> frame{};
  for (int at = 0; at < 8 && tracks.mix_next(frame); ++at)
    for (const float sample : frame) check(std::isfinite(sample));
  tracks.stop_all();
  check(!tracks.has_audio() && !track.get_info());
  return 0;
}
