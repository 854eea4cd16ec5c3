#pragma once

// One clip playing on a call, and the handle through which the bot reaches it. The call's
// tracks (call_tracks.h) own the state; a handle only points at it, so a handle outlives its
// track and then answers "track ended".

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_discord::voice::playback {

enum class PlayModeKind { Play, Pause, Stop, End, Errored };

struct PlayMode {
  PlayModeKind kind = PlayModeKind::Play;
  std::string reason;  // why an Errored track failed; empty otherwise
};

// The debug form the bot reports and logs: "Play", "Pause", "Stop", "End" or "Errored(reason)".
std::string play_mode_text(const PlayMode& mode);

enum class Readiness { Uninitialised, Preparing, Playable };
std::string_view readiness_text(Readiness ready);

struct TrackInfo {
  PlayMode mode;
  float volume = 1.0f;
  std::chrono::nanoseconds position{0};  // counted from the first mixed frame
  Readiness ready = Readiness::Uninitialised;
};

inline constexpr std::string_view kTrackEnded = "failed to operate on track (handle): track ended";

using TrackErrorHandler = std::function<void(const TrackInfo&)>;

// The state of one track. `pcm` (48 kHz, two channels interleaved) is fixed when the track is
// made; the rest is guarded by `mutex`, which the mixer holds only for one track's frame.
struct TrackState {
  std::vector<float> pcm;
  std::mutex mutex;
  std::size_t next_frame = 0;  // stereo frames mixed so far
  float volume = 1.0f;
  PlayMode mode;
  Readiness ready = Readiness::Uninitialised;
  bool gone = false;  // ended, stopped, errored or removed: the handle answers kTrackEnded
  std::vector<TrackErrorHandler> error_handlers;
};

// Ends a track as Errored with `reason` and calls the handlers attached so far, outside the
// track's lock.
void fail_track(TrackState& track, std::string reason);

// Ends a track that is still live with `kind` (End or Stop); a gone track is left as it is.
void end_track(TrackState& track, PlayModeKind kind);

TrackInfo track_info_locked(const TrackState& track);

// The bot's handle of a track; copyable, usable from any thread.
class TrackHandle {
 public:
  explicit TrackHandle(std::shared_ptr<TrackState> state) : state_(std::move(state)) {}

  // From the next mixed frame on; any float is taken (one that is not finite mixes as
  // silence). Fails with kTrackEnded once the track is gone.
  varnell_core::Status<> set_volume(float volume);
  // Called once when the track fails to play; at once when it has failed already (a clip
  // that could not be decoded fails before anyone could attach). Fails with kTrackEnded on
  // a track that ended otherwise.
  varnell_core::Status<> add_error_handler(TrackErrorHandler handler);
  varnell_core::Result<TrackInfo> get_info() const;

 private:
  std::shared_ptr<TrackState> state_;
};

}  // namespace varnell_discord::voice::playback
