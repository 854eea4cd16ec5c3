#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "storage/db/sqlite.h"
#include "storage/references/reference_lookups.h"

// Saved reference laps: stored laps the user keeps under a name as a benchmark for a game,
// car and track. A row of `saved_reference_laps` only names its lap; everything else is
// read live from the lap and its session, and the row goes with its lap (foreign key
// cascade). Every operation runs on the caller's connection and answers a value or a
// database error (a refusal carries the text the user sees).
namespace varnell_core::storage::references {

inline constexpr std::string_view kReferenceNameRule =
    "reference name must be 1 to 120 characters without control characters";

// The `filter` of a reference listing; an absent member matches every reference.
struct ReferenceFilter {
  std::optional<model::GameId> game_id;
  std::optional<std::string> car_key;
  std::optional<std::string> track_key;
};

// The name trimmed of Unicode white space, or kReferenceNameRule: the trimmed name holds 1
// to 120 characters and the name as given no control character (below 32, 127 to 159), so
// a tab at either end is refused although trimming would remove it.
Result<std::string> check_reference_name(std::string_view name);

// The filter object (missing members and null match everything, unknown keys are skipped);
// a repeated key, a wrong type or an unknown game id fails with the JSON kit's text.
Result<ReferenceFilter> parse_reference_filter(const json::Value& filter);

// True when `key` starts with `prefix` and the rest, trimmed, is a real name: not empty,
// no control character, and in ASCII lower case none of `unknown_names`.
bool context_key_is_known(const std::optional<std::string>& key, std::string_view prefix,
                          std::initializer_list<std::string_view> unknown_names);

// The matching references, newest first, equal creation times by id ascending.
db::DbResult<std::vector<SavedReferenceLap>> list_reference_laps(db::Connection& db,
                                                                 const ReferenceFilter& filter);
// Names an official valid lap of a session with a complete context. A lap that already has
// a reference keeps its id and creation time and takes the new name.
db::DbResult<SavedReferenceLap> create_reference_lap(db::Connection& db,
                                                     std::string_view session_id,
                                                     std::string_view lap_id,
                                                     std::string_view name);
// "saved reference not found" for an unknown id.
db::DbResult<SavedReferenceLap> rename_saved_reference(db::Connection& db, std::string_view id,
                                                       std::string_view name);
// Succeeds whether or not a reference had that id.
db::DbStatus delete_saved_reference(db::Connection& db, std::string_view id);

// The reference's object: its own fields (driver null when absent, a non-finite time null)
// with the session context's eight fields flat beside them.
json::Value reference_lap_value(const SavedReferenceLap& reference);

}  // namespace varnell_core::storage::references
