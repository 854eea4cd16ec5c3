#pragma once

// The records of a recording file (".gt7rec"): its metadata and its samples as read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/game_id.h"

namespace varnell_core::recorder::file {

// The metadata block, written as compact JSON with the keys in this order. Members keep the
// keys' names.
struct RecordingMeta {
  std::uint32_t formatVersion = 1;          // 1 for "gt7" (packet samples), 2 for every other game
  model::GameId game = model::GameId::Gt7;  // a missing key reads as "gt7"
  std::string appVersion;
  std::int64_t startedUnixMs = 0;  // wall clock at the start; the file name has it too
  std::string sessionId;           // the live session recorded
  std::int32_t carCode = 0;
  std::string carName;
  std::optional<std::string> category;  // GT7 car category ("GR3"); null when none
  std::string packetMode;               // "AUTO", "A", "B", "TILDE" or "C"
  std::string source;                   // "live"
  std::string trackName;

  friend bool operator==(const RecordingMeta&, const RecordingMeta&) = default;
};

// One sample as read. A packet recording (version 1) keeps the deciphered GT7 packet with
// `kind` its layout index 0 to 3 (the file's type minus one); a frame recording (version 2)
// keeps the `Sample` record's JSON text with `kind` 0.
struct RecordedSample {
  std::uint32_t time_ms = 0;  // since the start of the recording, non-decreasing in a file
  std::uint8_t kind = 0;
  std::vector<std::uint8_t> payload{};

  friend bool operator==(const RecordedSample&, const RecordedSample&) = default;
};

// A whole recording as read: the metadata and the kept samples in file order.
struct Recording {
  RecordingMeta meta;
  std::vector<RecordedSample> samples;
};

}  // namespace varnell_core::recorder::file
