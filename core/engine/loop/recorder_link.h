#pragma once

// The engine's side of the recorder thread: starting a recording, its game frames, and the
// one wait of the engine thread, the finish of a recording.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "games/game_frame.h"
#include "recorder/file/recording.h"
#include "recorder/recorder_thread.h"
#include "util/reply.h"

namespace varnell_core::engine::loop {

inline constexpr std::chrono::seconds kFinishWait{12};  // real time

// `path` becomes the running recording and Start goes out; false when the recorder has
// ended.
bool send_recorder_start(recorder::RecorderHandle& recorder, const std::filesystem::path& path,
                         recorder::file::RecordingMeta meta);
// The frame, only while a recording runs; a failed send is dropped.
void send_recorder_frame(recorder::RecorderHandle& recorder, std::uint32_t time_ms,
                         const games::GameFrame& frame);
// Ends the running recording (the handle shows none from here on) and waits up to `limit`
// for the recorder's answer: none when it ended without error, else its error, "sending on a
// closed channel", or "recording flush: " and why no answer came.
std::optional<std::string> finish_recording(
    recorder::RecorderHandle& recorder, std::chrono::steady_clock::duration limit = kFinishWait);
// "recording flush: timed out waiting on channel" or "recording flush: channel is empty and
// sending half is closed".
std::string finish_failure_text(util::NoReply why);

}  // namespace varnell_core::engine::loop
