#pragma once

// What the bot task does with the three audio commands while it is in a voice channel, for
// this module's .cpp files and its tests (it brings the asynchronous I/O library in): `Play`
// starts one clip mixed with whatever plays, `PlayList` replaces the call's queue with the
// clips of one answer, and `Test` plays the test clip and reports on it after 1.5 s. Each is
// a task of the bot runtime, awaited by the event loop before it takes its next event.
// Nothing is kept between commands; what is started plays on in the call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/await.h"
#include "discord/bot/bot_command.h"
#include "discord/bot/voice_test_report.h"

namespace varnell_discord::voice {
class Call;
}

namespace varnell_discord::bot {

inline constexpr std::chrono::milliseconds kVoiceTestListen{1500};

// What the clip operations read of the bot task: the resolver, the shared volume, the voice
// manager's calls and the voice channel the bot has joined (none while it joins or moves).
struct ClipPlayback {
  std::shared_ptr<const ClipResolver> resolver;
  std::shared_ptr<SharedVolume> volume;
  std::function<std::shared_ptr<voice::Call>(std::uint64_t guild)> call_of;
  std::optional<std::uint64_t> current_guild;
  // The test's wait (1.5 s; tests shorten it).
  std::chrono::milliseconds test_listen = kVoiceTestListen;
};

varnell_core::async::Task<void> start_clip_track(const ClipPlayback& playback, std::string clip);
varnell_core::async::Task<void> replace_clip_queue(const ClipPlayback& playback,
                                                   std::vector<std::string> clips);
// The bot's side of the test: the report, logged as "discord test {clip}: {json}" and sent on
// the test's reply (dropped without notice when the caller no longer waits).
varnell_core::async::Task<void> run_voice_test(const ClipPlayback& playback, Test test);
// The report alone, for the tests.
varnell_core::async::Task<VoiceTestReport> voice_test_report(const ClipPlayback& playback,
                                                             const std::string& clip);

}  // namespace varnell_discord::bot
