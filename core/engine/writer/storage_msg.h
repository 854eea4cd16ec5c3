#pragma once

// What the engine sends the session writer: one `StorageMsg` per write of the live session
// ("gt7.db") and the three requests to the writer itself (Retry, Barrier, Snapshot). The
// engine builds them on its thread and hands them over by value; the writer owns them from
// then on. A message that carries a reply (Barrier) moves only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/session_context.h"
#include "engine/command/command.h"
#include "model/lap_sample.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::engine::writer {

// New race events of the session and its latest observation.
struct Race {
  std::string id;
  session::records::RaceUpdate update;
};
// The session's context, when it differs from the one last sent.
struct Context {
  std::string id;
  context::SessionContext context;
};
// Try the queue again (the retry button).
struct Retry {};
// Answers on `reply` once everything sent before it is written (none) or failed (the text).
struct Barrier {
  command::CommandReply reply;
};
// Send the stored failure notice again.
struct Snapshot {};
// The session's row: opened, or described again.
struct Session {
  std::string id;
  std::int32_t car_code = 0;
  std::string car_name;
  std::optional<std::string> category;
  std::string track;  // the track's display name
};
// One completed lap with its samples, trace and analysis as values; the writer encodes the
// blobs.
struct Lap {
  session::records::LapSummary lap;
  std::string id;  // the lap's session
  std::optional<std::vector<model::LapSample>> samples;
  std::int64_t completed_ms = 0;  // Unix ms, system clock
  std::optional<storage::laps::LapDetail> trace;
};
struct Recording {
  std::string id;
  std::string path;  // the recording file
};
struct Track {
  std::string id;
  std::string name;
};
struct End {
  std::string id;
};

// In declaration order of the variants.
using StorageMsg =
    std::variant<Race, Context, Retry, Barrier, Snapshot, Session, Lap, Recording, Track, End>;

// The ids a persistence notice names for a message: the lap's session and lap id for Lap;
// the session id and none for the other data messages; "storage" and none for the
// requests.
struct MsgIds {
  std::string sessionId;
  std::optional<std::string> lapId;
};
MsgIds storage_msg_ids(const StorageMsg& message);

// The session id the requests are reported under.
inline constexpr std::string_view kStorageId = "storage";

}  // namespace varnell_core::engine::writer
