/*
 * Turns the recorder's messages into files: the loop takes one message at a time and std::visit
 * picks the Recorder overload for its type. The handlers share the open writer and the last error
 * text, and an empty writer is what makes samples fall away. Failed file operations travel as
 * values and wait for a Finish, while exceptions end the loop.
 */
#include "recorder/recorder_loop.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "log/log.h"
#include "recorder/file/recording_writer.h"
#include "recorder/frame/recorded_frame.h"

namespace varnell_core::recorder {

namespace {

constexpr std::string_view kLogTarget = "varnell_core::recorder";

// Owned by the recorder thread alone, so no lock.
class Recorder {
 public:
  ~Recorder() {
    if (writer_) (void)file::finish_recording(std::move(*writer_));
  }

  void operator()(RecorderMsg::Start& start) {
    finish_open_file();
    auto created = file::write_recording_header(start.path, start.meta);
    if (!created) {
      log::error(kLogTarget,
                 "cannot create recording " + start.path.string() + ": " + created.error());
      last_error_ = std::move(created).error();
      return;
    }
    writer_.emplace(std::move(created).value());
  }

  void operator()(RecorderMsg::Packet& packet) {
    if (!writer_) return;
    // Type 0 is taken by the Sample record, so layouts 0 to 3 become types 1 to 4; layout 2, for
    // instance, is stored as 3. The sum is an int, hence the cast.
    const auto type = static_cast<std::uint8_t>(packet.layout + 1);
    if (auto written = file::write_recording_sample(*writer_, packet.time_ms, type, packet.bytes);
        !written)
      abandon(std::move(written).error());
  }

  void operator()(RecorderMsg::Frame& frame) {
    if (!writer_ || !frame.frame) return;
    auto record = frame::encode_recorded_frame(*frame.frame);
    if (!record) return abandon(std::move(record).error());
    const auto* data = reinterpret_cast<const std::uint8_t*>(record->data());
    if (auto written =
            file::write_recording_sample(*writer_, frame.time_ms, 0, {data, record->size()});
        !written)
      abandon(std::move(written).error());
  }

  void operator()(RecorderMsg::Stop&) { finish_open_file(); }

  void operator()(RecorderMsg::Finish& finish) {
    // Closing comes before the answer, so that an error in completing this very file is part of
    // it.
    finish_open_file();
    finish.reply.send(std::exchange(last_error_, std::nullopt));
  }

 private:
  void finish_open_file() {
    if (!writer_) return;
    auto finished = file::finish_recording(std::move(*writer_));
    // Moving from the writer leaves the optional engaged, so without this reset the next sample
    // would go to a finished writer.
    writer_.reset();
    if (!finished) last_error_ = std::move(finished).error();
  }

  // Dropping the writer completes the file as far as it still can.
  void abandon(std::string error) {
    // Logged first, because the next line moves the text away.
    log::error(kLogTarget, "recording write failed: " + error);
    last_error_ = std::move(error);
    writer_.reset();
  }

  std::optional<file::RecordingWriter> writer_;
  std::optional<std::string> last_error_;
};

}  // namespace

void recorder_loop(RecorderReceiver& receiver, MessageProbe probe) {
  // Outside the catch, so that its end finishes the open file whatever ended the loop.
  Recorder recorder;
  // The one edge that catches on this thread: nothing escapes into the thread's start.
  try {
    while (auto message = receiver.receive()) {
      if (probe != nullptr) probe(*message);
      std::visit(recorder, message->body);
    }
  } catch (const std::exception& e) {
    log::error(kLogTarget, std::string("recorder thread ended: ") + e.what());
  } catch (...) {
    log::error(kLogTarget, "recorder thread ended: unknown exception");
  }
}

}  // namespace varnell_core::recorder
