/*
 * Keeps the life of one track consistent between the mixer and the bot's handles. A track leaves
 * the live state once, through `fail_track` or `end_track`, which set the final mode and `gone`
 * together under the lock. After that, handle calls fail, except that an error handler attached to
 * an errored track still gets its call.
 */
#include "discord/voice/playback/track.h"

namespace varnell_discord::voice::playback {

std::string play_mode_text(const PlayMode& mode) {
  switch (mode.kind) {
    case PlayModeKind::Play: return "Play";
    case PlayModeKind::Pause: return "Pause";
    case PlayModeKind::Stop: return "Stop";
    case PlayModeKind::End: return "End";
    case PlayModeKind::Errored: return "Errored(" + mode.reason + ")";
  }
  return "Errored(unknown)";
}

std::string_view readiness_text(Readiness ready) {
  switch (ready) {
    case Readiness::Uninitialised: return "Uninitialised";
    case Readiness::Preparing: return "Preparing";
    case Readiness::Playable: return "Playable";
  }
  return "Uninitialised";
}

// The caller holds the track's mutex, so mode, volume and position belong to the same moment.
TrackInfo track_info_locked(const TrackState& track) {
  TrackInfo info;
  info.mode = track.mode;
  info.volume = track.volume;
  // Exact in nanoseconds: 48,000 frames a second.
  info.position =
      std::chrono::nanoseconds(static_cast<std::int64_t>(track.next_frame) * 62'500 / 3);
  info.ready = track.ready;
  return info;
}

void fail_track(TrackState& track, std::string reason) {
  std::vector<TrackErrorHandler> handlers;
  TrackInfo info;
  {
    const std::lock_guard lock(track.mutex);
    // The first ending wins: a later failure neither changes the mode nor calls a handler.
    if (track.gone) return;
    track.mode = PlayMode{PlayModeKind::Errored, std::move(reason)};
    track.gone = true;
    handlers.swap(track.error_handlers);
    info = track_info_locked(track);
  }
  // The handlers run on a copy with the mutex released, since one that calls back into the track's
  // handle would otherwise lock it twice.
  for (const auto& handler : handlers) handler(info);
}

void end_track(TrackState& track, PlayModeKind kind) {
  const std::lock_guard lock(track.mutex);
  if (track.gone) return;
  track.mode = PlayMode{kind, {}};
  track.gone = true;
  // Handlers of a track that ended without an error are dropped uncalled.
  track.error_handlers.clear();
}

varnell_core::Status<> TrackHandle::set_volume(float volume) {
  const std::lock_guard lock(state_->mutex);
  if (state_->gone) return varnell_core::fail(std::string(kTrackEnded));
  state_->volume = volume;
  return varnell_core::ok_status();
}

varnell_core::Status<> TrackHandle::add_error_handler(TrackErrorHandler handler) {
  TrackInfo failed;
  {
    const std::lock_guard lock(state_->mutex);
    // Tested under the same lock that `fail_track` takes, so a handler is either queued in time
    // for the failure or called below, not both and not neither.
    if (!state_->gone) {
      state_->error_handlers.push_back(std::move(handler));
      return varnell_core::ok_status();
    }
    if (state_->mode.kind != PlayModeKind::Errored)
      return varnell_core::fail(std::string(kTrackEnded));
    failed = track_info_locked(*state_);
  }
  handler(failed);
  return varnell_core::ok_status();
}

varnell_core::Result<TrackInfo> TrackHandle::get_info() const {
  const std::lock_guard lock(state_->mutex);
  if (state_->gone) return varnell_core::fail(std::string(kTrackEnded));
  return track_info_locked(*state_);
}

}  // namespace varnell_discord::voice::playback
