/*
 * Sends start, frame and finish messages to the recorder thread, with the handle's active path
 * marking whether a recording runs. The path is set before Start goes out and cleared before
 * Finish, so no game frame is sent through here once finishing has begun.
 */
#include "engine/loop/recorder_link.h"

#include <utility>

#include "recorder/finish_reply.h"

namespace varnell_core::engine::loop {

bool send_recorder_start(recorder::RecorderHandle& recorder, const std::filesystem::path& path,
                         recorder::file::RecordingMeta meta) {
  recorder.set_active_path(path);
  return recorder.send({recorder::RecorderMsg::Start{path, std::move(meta)}});
}

void send_recorder_frame(recorder::RecorderHandle& recorder, std::uint32_t time_ms,
                         const games::GameFrame& frame) {
  if (!recorder.active_path()) return;
  recorder.send(recorder::frame_msg(frame, time_ms));  // a recorder gone: dropped
}

std::string finish_failure_text(util::NoReply why) {
  return why == util::NoReply::TimedOut
             ? "recording flush: timed out waiting on channel"
             : "recording flush: channel is empty and sending half is closed";
}

std::optional<std::string> finish_recording(recorder::RecorderHandle& recorder,
                                            std::chrono::steady_clock::duration limit) {
  recorder.set_active_path(std::nullopt);
  auto [sender, receiver] = recorder::finish_reply();
  // The answering end moves into the message, and this side keeps only the receiver to wait on.
  if (!recorder.send({recorder::RecorderMsg::Finish{std::move(sender)}}))
    return "sending on a closed channel";
  auto answer = receiver.wait_for(limit);
  // A missing answer becomes an error text, so an empty result can come only from the recorder
  // itself.
  if (!answer) return finish_failure_text(answer.error());
  return std::move(answer).value();
}

}  // namespace varnell_core::engine::loop
