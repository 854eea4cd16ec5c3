#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "context/session_context.h"
#include "json/json_fwd.h"
#include "model/game_id.h"
#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"

// Editing a stored session: its title, notes and flags, and for a session whose game, car,
// track or type were not recognised, its context (taken over from another session or
// chosen by hand, then "manual" for good).
namespace varnell_core::storage::library {

// Every field optional; an absent one leaves that part unchanged. A context change is
// asked for when any of contextSessionId, gameId, carName, trackName or sessionType is
// present; contextSessionId wins over the three association fields.
struct SessionPatch {
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<bool> favorite;
  std::optional<bool> excludedFromStats;
  std::optional<std::string> contextSessionId;
  std::optional<model::GameId> gameId;
  std::optional<std::string> carName;
  std::optional<std::string> trackName;
  std::optional<context::SessionType> sessionType;

  bool changes_context() const {
    return contextSessionId || gameId || carName || trackName || sessionType;
  }
};

inline constexpr std::size_t kMaxTitleChars = 120;
inline constexpr std::size_t kMaxNotesChars = 8000;
inline constexpr std::size_t kMaxNameChars = 120;

// The characters of `text` (ill-formed UTF-8 read as U+FFFD) that are a line feed or no
// control character (U+0000..U+001F, U+007F..U+009F: tab and carriage return go), in
// order, up to `max_chars` of them. Nothing is trimmed here.
std::string sanitize_metadata_text(std::string_view text, std::size_t max_chars);

// Inside a typed-record reader: an object by key (keys that are no field ignored, a key
// given twice refused) or an array of the nine values in field order; null for a field is
// the same as leaving it out.
SessionPatch read_session_patch(const json::Node& node);

// Applies the patch in one IMMEDIATE transaction and answers the row as written, or a
// refusal with its text: "session not found", "end the live session before changing its context",
// "reference session not found", "reference context is unknown", "choose a game before
// associating a car or track", or the database's error. Nothing is changed on
// an error. Titles and names are cleaned, cut at 120 characters and then trimmed; notes
// are cleaned and cut at 8000, not trimmed.
db::DbResult<db::StoredSession> apply_session_patch(db::Connection& db, std::string_view id,
                                                    const SessionPatch& patch);

}  // namespace varnell_core::storage::library
