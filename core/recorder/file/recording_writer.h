#pragma once

// Writing a recording file in one pass: the header when the recording starts, samples while
// it runs, the gzip trailer at the end. Used by the recorder thread, which owns the writer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "base/result.h"
#include "recorder/file/recording.h"

namespace varnell_core::recorder::file {

// An open recording: a level-1 gzip compressor with a 32 KiB output buffer, writing into an
// 8 KiB buffered writer over the file, and the count of samples written. Owned by one
// thread. Dropping a writer that was not finished completes the gzip member as far as it can,
// ignoring errors, and closes the file.
class RecordingWriter {
 public:
  RecordingWriter(RecordingWriter&&) noexcept;
  RecordingWriter& operator=(RecordingWriter&&) noexcept;
  ~RecordingWriter();

  std::uint64_t samples_written() const;

 private:
  struct State;
  friend Result<RecordingWriter> write_recording_header(const std::filesystem::path&,
                                                        const RecordingMeta&);
  friend Status<> write_recording_sample(RecordingWriter&, std::uint32_t, std::uint8_t,
                                         std::span<const std::uint8_t>);
  friend Status<> finish_recording(RecordingWriter&&);
  explicit RecordingWriter(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// Creates the file (a file of that name is removed first; a link there is removed, never
// followed), writes the magic, the metadata length and the metadata JSON, and starts the
// gzip member. Nothing is forced to the disk. The system's text on failure.
Result<RecordingWriter> write_recording_header(const std::filesystem::path& path,
                                               const RecordingMeta& meta);

// Appends one sample (`type` 0 for a `Sample` record, 1 to 4 for a GT7 packet of layout A,
// B, ~, C). A payload above 65,535 bytes fails with "recording sample exceeds size limit"
// before anything is written. After every 600th sample the compressor emits everything it
// holds (a sync flush) and the buffered bytes go to the system, so that a file left by a
// crash replays up to there. The system's text when a write fails.
Status<> write_recording_sample(RecordingWriter& writer, std::uint32_t time_ms, std::uint8_t type,
                                std::span<const std::uint8_t> payload);

// Completes the gzip member (the remaining data and the CRC-32 and length trailer), writes
// the last buffered bytes and closes the file, which is closed in every case. The first
// error's text, or success.
Status<> finish_recording(RecordingWriter&& writer);

}  // namespace varnell_core::recorder::file
