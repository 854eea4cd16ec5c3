#pragma once

// The tracks of one call: every track started by `play`, all mixed together, and the call's
// queue, of which only the head is mixed; when the head ends the next one starts with the
// next frame. Any thread starts, queues and stops tracks; the call's send clock mixes. One
// mutex guards the lists; a track's own lock is taken inside it only for that track.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "discord/voice/playback/track.h"

namespace varnell_discord::voice::playback {

// One Opus frame: 20 ms at 48 kHz, two channels.
inline constexpr std::size_t kFrameFrames = 960;
inline constexpr std::size_t kFrameSamples = kFrameFrames * 2;

// At most this many tracks play side by side and wait in the queue: a call whose sound is not
// being sent (no connection stands) would otherwise keep every clip it was given, some
// 800 KB a callout. A new track beside 16 others stops the oldest; a full queue takes no more.
inline constexpr std::size_t kMaxPlayingTracks = 16;
inline constexpr std::size_t kMaxQueuedTracks = 64;

// The clip's sound at the playback format, or why it cannot play.
varnell_core::Result<std::vector<float>> prepare_clip_pcm(std::span<const std::uint8_t> clip);

class CallTracks {
 public:
  // Decodes the clip now and starts it with the next frame, mixed with everything else that
  // plays. A clip that cannot be decoded gives an Errored track that never plays.
  TrackHandle play(std::span<const std::uint8_t> clip);
  // Decodes the clip now and plays it after the tracks queued before it.
  TrackHandle enqueue(std::span<const std::uint8_t> clip);
  // Every queued track, the playing head included, stops and is removed.
  void stop_queue();
  // Every track stops (the call is gone).
  void stop_all();

  // Mixes the next 20 ms into `frame` (kFrameSamples, overwritten) and moves every mixed track
  // on by it; a track whose clip ends is removed. False when no track plays (frame silent).
  bool mix_next(std::span<float> frame);
  bool has_audio() const;
  // Blocks until a track may play; false once `stop` is requested, even while one plays.
  bool wait_for_audio(std::stop_token stop);

 private:
  std::shared_ptr<TrackState> make_track(std::span<const std::uint8_t> clip);
  void wake();

  mutable std::mutex mutex_;
  std::condition_variable_any audio_;
  std::vector<std::shared_ptr<TrackState>> playing_;
  std::deque<std::shared_ptr<TrackState>> queue_;
};

}  // namespace varnell_discord::voice::playback
