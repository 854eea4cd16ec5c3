/*
 * Decodes clips into stereo samples and mixes a call's tracks into frames of 20 ms. Starting a
 * track prepares it on the caller's thread, lists it as playing or queued, and wakes whoever waits
 * for audio; each mix then advances the playing tracks and the queue's head and removes those that
 * have ended. mutex_ guards both lists, and where a track's own mutex is needed as well it is
 * taken second; keep that order to avoid a deadlock.
 */
#include "discord/voice/playback/call_tracks.h"

#include <algorithm>
#include <cmath>

#include "discord/voice/playback/mp3_clip.h"
#include "discord/voice/playback/resample.h"

namespace varnell_discord::voice::playback {

varnell_core::Result<std::vector<float>> prepare_clip_pcm(std::span<const std::uint8_t> clip) {
  VARNELL_ASSIGN_OR_RETURN(MonoClip mono, decode_mp3_clip(clip));
  VARNELL_ASSIGN_OR_RETURN(std::vector<float> resampled,
                           resample_to_playback_rate(mono.samples, mono.rate));
  if (resampled.empty()) return varnell_core::fail("no mp3 audio in the clip");
  return mono_to_stereo(resampled);
}

namespace {

// Adds one track's next frame at its volume; true when its clip has ended with it.
bool mix_track(TrackState& track, std::span<float> frame) {
  const std::lock_guard lock(track.mutex);
  if (track.gone) return true;
  track.mode.kind = PlayModeKind::Play;
  // A volume that is not finite would reach the encoder as NaN: it mixes as silence.
  const float volume = std::isfinite(track.volume) ? track.volume : 0.0f;
  const std::size_t frames = track.pcm.size() / 2;
  // The inner min keeps the unsigned subtraction from wrapping if next_frame lies past the end.
  // With 2000 frames and next_frame at 1920, 80 are mixed, the rest of the frame is left as it
  // was, and the track reports its end.
  const std::size_t count = std::min(kFrameFrames, frames - std::min(frames, track.next_frame));
  const float* from = track.pcm.data() + 2 * track.next_frame;
  for (std::size_t at = 0; at < 2 * count; ++at) {
    const float sample = from[at];
    if (std::isfinite(sample)) frame[at] += sample * volume;
  }
  track.next_frame += count;
  return track.next_frame >= frames;
}

}  // namespace

// Always returns a track, even for a clip that cannot be decoded, so the caller's handle can carry
// the error. Nobody else holds the track yet, so its fields are set without its mutex.
std::shared_ptr<TrackState> CallTracks::make_track(std::span<const std::uint8_t> clip) {
  auto track = std::make_shared<TrackState>();
  track->ready = Readiness::Preparing;
  auto pcm = prepare_clip_pcm(clip);
  if (!pcm) {
    fail_track(*track, pcm.error());
    return track;
  }
  track->pcm = std::move(pcm).value();
  track->ready = Readiness::Playable;
  return track;
}

TrackHandle CallTracks::play(std::span<const std::uint8_t> clip) {
  // Decoding runs before mutex_ is taken, so a long clip does not hold up the mixing of the
  // others.
  auto track = make_track(clip);
  if (!track->gone) {
    const std::lock_guard lock(mutex_);
    // New tracks go to the back, so the front is the one that started first.
    if (playing_.size() == kMaxPlayingTracks) {
      end_track(*playing_.front(), PlayModeKind::Stop);
      playing_.erase(playing_.begin());
    }
    playing_.push_back(track);
  }
  wake();
  return TrackHandle(std::move(track));
}

TrackHandle CallTracks::enqueue(std::span<const std::uint8_t> clip) {
  auto track = make_track(clip);
  if (!track->gone) {
    const std::lock_guard lock(mutex_);
    // A track waiting its turn is paused until it reaches the head.
    if (!queue_.empty()) {
      const std::lock_guard track_lock(track->mutex);
      track->mode.kind = PlayModeKind::Pause;
    }
    // With 64 tracks queued the new one is ended at once; the caller still gets its handle.
    if (queue_.size() == kMaxQueuedTracks)
      end_track(*track, PlayModeKind::Stop);
    else
      queue_.push_back(track);
  }
  wake();
  return TrackHandle(std::move(track));
}

void CallTracks::stop_queue() {
  const std::lock_guard lock(mutex_);
  for (const auto& track : queue_) end_track(*track, PlayModeKind::Stop);
  queue_.clear();
}

void CallTracks::stop_all() {
  const std::lock_guard lock(mutex_);
  for (const auto& track : queue_) end_track(*track, PlayModeKind::Stop);
  for (const auto& track : playing_) end_track(*track, PlayModeKind::Stop);
  queue_.clear();
  playing_.clear();
}

bool CallTracks::mix_next(std::span<float> frame) {
  // mix_track adds to what is there, so the frame must start silent.
  std::fill(frame.begin(), frame.end(), 0.0f);
  const std::lock_guard lock(mutex_);
  bool mixed = false;
  // A track that ends within this frame still counts as mixed, so its last samples are reported as
  // sound.
  std::erase_if(playing_, [&](const std::shared_ptr<TrackState>& track) {
    mixed = true;
    if (!mix_track(*track, frame)) return false;
    end_track(*track, PlayModeKind::End);
    return true;
  });
  // Only the head plays; the next one starts with the next frame, not inside this one.
  if (!queue_.empty()) {
    mixed = true;
    if (mix_track(*queue_.front(), frame)) {
      end_track(*queue_.front(), PlayModeKind::End);
      queue_.pop_front();
    }
  }
  return mixed;
}

bool CallTracks::has_audio() const {
  const std::lock_guard lock(mutex_);
  return !playing_.empty() || !queue_.empty();
}

bool CallTracks::wait_for_audio(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // A stop wins over sound still playing: the clock's thread ends even in mid-clip.
  const bool audio = audio_.wait(lock, stop, [&] { return !playing_.empty() || !queue_.empty(); });
  return audio && !stop.stop_requested();
}

// Called after mutex_ is released, and also when no track was added; the wait's predicate then
// sends the waiter back to sleep.
void CallTracks::wake() { audio_.notify_all(); }

}  // namespace varnell_discord::voice::playback
