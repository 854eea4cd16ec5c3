// read KIND [--value] < TEXT: one stored record read from stdin with its own reader and
// written back with its own writer, so a record's text form can be checked from outside.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "engine/command/command.h"
#include "input_text.h"
#include "json/json.h"
#include "model/engine_settings.h"
#include "model/standings_json.h"
#include "output.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/ranking/lap_ranking_record.h"
#include "storage/setups/setup_records.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr std::string_view kReadUsage =
    "usage: varnell-devtools read lap-summary|standings|session-event|race-observation|"
    "race-update|ranking-record|saved-setup|session-setup|command|engine-settings [--value] "
    "< TEXT\n";

// The written text, or the reader's error text (with its position where it has one).
using Written = Result<std::string>;

// Joins a reader's result to a writer. A failed read skips the writer and comes back as text: a
// json::Error goes through json_error_text, while any other error type is handed to fail() as it
// stands, so it has to be something the error of `Written` accepts.
template <class T, class E, class Write>
Written written(Result<T, E> read, Write write) {
  if (!read) {
    if constexpr (std::is_same_v<E, json::Error>)
      return fail(json::json_error_text(read.error()));
    else
      return fail(std::move(read).error());
  }
  return write(*read);
}

// Picks the reader and writer for one kind. `value` matters to lap-summary alone; run_read has
// already refused it for the other kinds.
Written read_kind(std::string_view kind, std::string_view text, bool value) {
  if (kind == "lap-summary")
    return written(session::records::deserialize_lap_summary(text),
                   [&](const session::records::LapSummary& s) {
                     // Two routes to text for the same record: its JSON value built and then
                     // dumped, or the direct serializer. Running both on one input lets their
                     // outputs be compared.
                     return value ? json::dump(session::records::lap_summary_value(s))
                                  : session::records::serialize_lap_summary(s);
                   });
  if (kind == "standings")
    return written(model::read_car_standings(text), model::standings_list_json);
  if (kind == "session-event")
    return written(session::records::parse_session_event(text),
                   session::records::session_event_json);
  if (kind == "race-observation")
    return written(session::records::parse_race_observation(text),
                   session::records::race_observation_json);
  if (kind == "race-update")
    return written(session::records::parse_race_update(text), session::records::race_update_json);
  if (kind == "ranking-record")
    return written(storage::ranking::parse_lap_ranking_record(text),
                   storage::ranking::serialize_lap_ranking_record);
  if (kind == "saved-setup")
    return written(storage::setups::parse_saved_setup(text),
                   [](const storage::setups::SavedSetup& s) {
                     return storage::setups::write_saved_setup_json(s);
                   });
  if (kind == "session-setup")
    return written(storage::setups::parse_session_setup(text),
                   storage::setups::write_session_setup_json);
  // Only the JSON variants can be read, so every command read has its JSON form.
  if (kind == "command")
    return written(json::read_text(text, engine::command::parse_command),
                   [](const engine::Command& c) { return *engine::command::command_json(c); });
  // `kind` is not tested here: what is left is engine-settings, and that holds only because
  // run_read looks the kind up in kKinds first. A kind added to that list without a branch above
  // would be parsed as engine settings.
  return written(json::read_text(text, model::deserialize_engine_settings),
                 model::engine_settings_json);
}

// The gate in front of read_kind: a kind that has a branch there but no entry here is answered as
// unknown.
constexpr std::string_view kKinds[] = {
    "lap-summary",    "standings",   "session-event", "race-observation", "race-update",
    "ranking-record", "saved-setup", "session-setup", "command",          "engine-settings"};

}  // namespace

// The arguments are checked in full before stdin is read, so a mistyped call fails at once instead
// of waiting for input.
int run_read(Args args) {
  std::string_view kind;
  bool value = false;
  for (std::string_view arg : args) {
    // A second --value fails this test and, because of its leading "--", the next one too, so it
    // ends in the usage error, as a second kind does.
    if (arg == "--value" && !value)
      value = true;
    else if (kind.empty() && !arg.starts_with("--"))
      kind = arg;
    else
      return usage_error(kReadUsage, "");
  }
  // Also catches a call with no kind: the empty view equals no entry, and then the usage line is
  // printed without a message.
  if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds))
    return usage_error(kReadUsage,
                       kind.empty() ? "" : "unknown record kind: " + std::string(kind) + "\n");
  if (value && kind != "lap-summary")
    return usage_error(kReadUsage, "--value is for lap-summary\n");
  // Far above the largest record (a saved setup's 64 KiB data inside its JSON text).
  const auto text = read_stream_text(stdin, 64u << 20);
  if (!text) return print_error(text.error());
  auto out = read_kind(kind, *text, value);
  if (!out) return print_error(out.error());
  std::fwrite(out->data(), 1, out->size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace varnell_devtools
