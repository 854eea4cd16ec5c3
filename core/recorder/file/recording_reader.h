#pragma once

// Reading a recording file whole, with every check of its format. A recording file is
// outside input: each length is checked against its limit before anything is read or
// allocated for it, nothing is reserved from a count in the file, and nothing in it is used
// as a path. Any thread; the file is held only while it is read.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "recorder/file/byte_source.h"
#include "recorder/file/recording.h"

namespace varnell_core::recorder::file {

// The format's limits; tests make them small to reach them.
struct ReadLimits {
  std::uint32_t meta_bytes = 1u << 20;         // 1 MiB of metadata, exactly that accepted
  std::size_t samples = 648'000;               // read, skipped ones counted; the rest ignored
  std::uint64_t payload_total = 256ull << 20;  // 256 MiB over all payloads
  std::uint16_t packet_payload = 1024;         // one payload of a packet recording
};

// Checks in this order, the first failure ending the read with its sentence:
// "not a GT7 recording" (fewer than 8 bytes, or another magic), "unexpected end of file"
// (inside the metadata length or the metadata), "corrupted recording header" (metadata
// longer than its limit), "corrupted recording metadata: " + the JSON reader's message,
// "unsupported recording version or game" (version 1 is "gt7", version 2 every other game);
// then, per sample of the gzip stream, "recording exceeds replay size limit" (one payload or
// the total above its limit), "recording timestamps are out of order" (earlier than the last
// kept sample), "invalid recording sample type" (a packet in a frame recording), or the
// frame decoder's "invalid recording sample: ..." (each frame record is decoded as a check
// and dropped). A read error of the source is returned as its text. A damaged or cut-off
// sample stream, a file left by a crash, ends the samples without an error, and so does the
// sample limit. In a packet recording types other than 1 to 4 are skipped.
Result<Recording> read_recording(ByteSource& source, const ReadLimits& limits = {});

// The same from a file (opened, read through a buffer, closed); a file that cannot be opened
// gives the system's text.
Result<Recording> read_recording_file(const std::filesystem::path& path);

}  // namespace varnell_core::recorder::file
