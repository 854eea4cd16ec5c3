/*
 * Plays named clips in the call of the current guild and can report how one went. A name is
 * resolved to bytes, the call is looked up, and its lock is held while tracks are added.
 * start_clip_track adds a single track, replace_clip_queue swaps the whole queue, and
 * run_voice_test plays a clip, listens for a while and sends back what it measured. The shared
 * volume has a mutex of its own and is applied to each new track.
 */
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/clip_playback_private.h"
#include "discord/voice/call.h"
#include "json/json.h"
#include "log/log.h"

namespace varnell_discord::bot {
namespace {

namespace async = varnell_core::async;
namespace log = varnell_core::log;
namespace playback = voice::playback;

std::optional<std::vector<std::uint8_t>> resolve(const ClipPlayback& clips,
                                                 const std::string& clip) {
  // Both the pointer and the function inside may be empty, and calling an empty std::function
  // throws.
  if (!clips.resolver || !*clips.resolver) return std::nullopt;
  return (*clips.resolver)(clip);
}

float volume_now(const ClipPlayback& clips) {
  std::lock_guard lock(clips.volume->mutex);
  return clips.volume->value;
}

// Logs a clip track's failure; stays on the track until it goes.
playback::TrackErrorHandler clip_error_logger(std::string clip) {
  // The closure owns the name, since a failure can come long after the caller's string is gone.
  return [clip = std::move(clip)](const playback::TrackInfo& info) {
    log::warn(kLogTarget,
              "discord: clip " + clip + " failed: " + playback::play_mode_text(info.mode));
  };
}

// The track's volume and its logger; a track already gone is left to itself.
void dress_clip_track(playback::TrackHandle& track, float volume, std::string clip) {
  (void)track.set_volume(volume);
  (void)track.add_error_handler(clip_error_logger(std::move(clip)));
}

}  // namespace

async::Task<void> start_clip_track(const ClipPlayback& clips, std::string clip) {
  // Without a current guild the clip is not even resolved, so a missing one goes unlogged.
  if (!clips.current_guild) co_return;
  auto bytes = resolve(clips, clip);
  if (!bytes) {
    log::warn(kLogTarget, "discord: clip " + clip + " not found");
    co_return;
  }
  const auto call = clips.call_of(*clips.current_guild);
  if (!call) co_return;
  std::optional<playback::TrackHandle> track;
  {
    // Held just for the play; the inner block releases it before the volume's mutex is taken.
    auto held = co_await call->call_lock().lock();
    track.emplace(call->tracks().play(*bytes));
  }
  dress_clip_track(*track, volume_now(clips), std::move(clip));
}

async::Task<void> replace_clip_queue(const ClipPlayback& clips, std::vector<std::string> names) {
  if (!clips.current_guild) co_return;
  const auto call = clips.call_of(*clips.current_guild);
  if (!call) co_return;
  // Held until the function ends, so nobody else taking this lock can slip a track in between the
  // stop and the last enqueue.
  auto held = co_await call->call_lock().lock();
  // The old queue goes even when the list is empty or none of its names resolves.
  call->tracks().stop_queue();
  for (auto& name : names) {
    auto bytes = resolve(clips, name);
    if (!bytes) continue;  // unlike a Play, a missing name of an answer is not logged
    auto track = call->tracks().enqueue(*bytes);
    // The volume is read afresh for each clip, so a change made during the loop reaches the later
    // ones. The name is moved away here and must not be used afterwards.
    dress_clip_track(track, volume_now(clips), std::move(name));
  }
}

async::Task<VoiceTestReport> voice_test_report(const ClipPlayback& clips, const std::string& clip) {
  const float volume = volume_now(clips);
  const auto bytes = resolve(clips, clip);
  // The order of the checks decides the report: outside a call, a missing clip still reads
  // "notInCall".
  if (!clips.current_guild) co_return failed_voice_test("notInCall");
  if (!bytes) co_return failed_voice_test("clipMissing");
  const auto call = clips.call_of(*clips.current_guild);
  if (!call) co_return failed_voice_test("noCall");
  bool connected = false;
  std::optional<playback::TrackHandle> track;
  {
    auto held = co_await call->call_lock().lock();
    // Read under the same lock as the play, so it describes the moment the clip started, not the
    // end of the listening time.
    connected = call->current_connection() != nullptr;
    track.emplace(call->tracks().play(*bytes));
  }
  (void)track->set_volume(volume);
  // The call's lock is already released, so the call stays usable during the wait, which suspends
  // only this coroutine.
  boost::asio::steady_timer listen(co_await boost::asio::this_coro::executor, clips.test_listen);
  co_await listen.async_wait(boost::asio::use_awaitable);

  VoiceTestReport report;
  report.clipBytes = bytes->size();
  report.connected = connected;
  const auto info = track->get_info();
  // The size and the connected flag are already in the report; the position, mode and volume stay
  // unset.
  if (!info) {
    report.step = "trackGone";
    report.error = info.error();
    co_return report;
  }
  const auto position = std::chrono::duration_cast<std::chrono::milliseconds>(info->position);
  report.positionMs = static_cast<std::uint64_t>(position.count());
  // ok needs both conditions: at 480 ms in a mode other than Play the step is "playing" but ok is
  // false. Less than a full millisecond is cut to 0 and counts as "notPlaying".
  report.ok = info->mode.kind == playback::PlayModeKind::Play && *report.positionMs > 0;
  report.step = *report.positionMs > 0 ? "playing" : "notPlaying";
  report.mode = playback::play_mode_text(info->mode);
  report.ready = std::string(playback::readiness_text(info->ready));
  report.volume = info->volume;
  co_return report;
}

async::Task<void> run_voice_test(const ClipPlayback& clips, Test test) {
  // The test is held by value, which keeps the clip name alive while the report coroutine borrows
  // it.
  const VoiceTestReport report = co_await voice_test_report(clips, test.clip);
  auto json = voice_test_report_json(report);
  // Logged before the send, which moves the JSON away; successful tests are logged as well.
  log::warn(kLogTarget, "discord test " + test.clip + ": " + varnell_core::json::dump(json));
  if (test.reply) test.reply->send(std::move(json));
}

}  // namespace varnell_discord::bot
