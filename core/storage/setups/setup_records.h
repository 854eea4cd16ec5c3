#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "context/session_context.h"
#include "json/json_fwd.h"
#include "model/game_id.h"

// Setup records: a setup of the library (`setup_library.data`), the setup declared for a
// session (`session_setups.data`), the parameters of `setup_update`, their stored JSON texts
// and value forms, the rules every stored record passes, and whether a setup belongs to a
// session. Pure functions; any thread; nothing here touches the database.
namespace varnell_core::storage::setups {

// Members keep their JSON keys.
struct SetupParameter {
  std::string key;  // unique in its setup after trimming and lower-casing
  double value = 0;
  std::string unit;  // shown after the value; may be empty

  bool operator==(const SetupParameter&) const = default;
};

struct SavedSetup {
  std::string id;  // the key of its `setup_library` row
  std::string name;
  std::string notes;
  model::GameId gameId = model::GameId::Gt7;
  std::string carKey;  // "<game>:car:..."
  std::string carName;
  std::optional<std::string> trackKey;  // "<game>:track:..."; none: any layout of the car
  std::optional<std::string> trackName;
  std::vector<SetupParameter> parameters;  // 1 to 64, in the driver's order
  std::uint64_t createdMs = 0;             // Unix ms

  bool operator==(const SavedSetup&) const = default;
};

struct SessionSetup {
  SavedSetup setup;              // a copy of the library setup when it was declared
  std::uint64_t assignedMs = 0;  // Unix ms of the declaration

  bool operator==(const SessionSetup&) const = default;
};

// The parameters of `setup_update`; the rules apply to the setup that results.
struct SetupPatch {
  std::string id;
  std::string name;
  std::string notes;

  bool operator==(const SetupPatch&) const = default;
};

// Stored texts are at most this many bytes; longer ones are refused before parsing.
inline constexpr std::size_t kMaxSetupDataBytes = 65536;

// Readers of the stored texts: "setup data is too large", the JSON reader's message with its
// line and column (unknown, missing or repeated keys refused), then "invalid saved setup" /
// "invalid session setup" when a rule does not hold.
Result<SavedSetup> parse_saved_setup(std::string_view text);
Result<SessionSetup> parse_session_setup(std::string_view text);

// The JSON shape alone (object, or array of the values in field order); throw
// json::ReadError.
SavedSetup read_saved_setup(const json::Node& node);
std::vector<SetupParameter> read_setup_parameters(const json::Node& node);

// Every rule of a stored setup.
bool validate_saved_setup(const SavedSetup& setup);
// Not blank, at most `max_chars` Unicode characters, no control character (U+0000-U+001F,
// U+007F-U+009F).
bool is_valid_setup_text(std::string_view text, std::size_t max_chars);
// Setup text of at most 256 characters beginning with the game's text id and ":track:".
bool is_valid_setup_track_key(model::GameId game, std::string_view track_key);
// 1 to 64 parameters with valid, distinct keys, finite values within +-1e9 and short units.
bool check_setup_parameters(const std::vector<SetupParameter>& parameters);

// The setup's game and car are the context's, and its layout (when it has one) too.
bool setup_matches_context(const SavedSetup& setup, const context::SessionContext& context);

// Compact stored texts, keys in field order (absent track fields as null). Appending to a
// string cannot fail.
void write_saved_setup_json(const SavedSetup& setup, std::string& out);
std::string write_saved_setup_json(const SavedSetup& setup);
void write_saved_setup(json::Writer& out, const SavedSetup& setup);
// {"setup":<the setup as above>,"assignedMs":...}
std::string write_session_setup_json(const SessionSetup& setup);

// Value forms for answers (keys print in byte order).
json::Value saved_setup_value(const SavedSetup& setup);
// The same, the setup's texts moved into the value.
json::Value saved_setup_value(SavedSetup&& setup);
json::Value setup_parameter_value(const SetupParameter& parameter);
// null when the session has no declared setup.
json::Value session_setup_value(const std::optional<SessionSetup>& setup);

// The `setup_update` parameters: exactly `id`, `name` and `notes`, all strings (or an array
// of the three); the JSON reader's message otherwise.
Result<SetupPatch> parse_setup_patch(const json::Value& params);

// One (`id`, `data`) row of the setup library list: the setup parsed from `data`, refused
// with "setup identity mismatch" when its own id differs from the row's.
Result<SavedSetup> next_saved_setup_row(std::string_view id, std::string_view data);

}  // namespace varnell_core::storage::setups
