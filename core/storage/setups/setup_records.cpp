#include "storage/setups/setup_records.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "json/json.h"
#include "json/optional.h"
#include "json/record_form.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::storage::setups {

namespace {

constexpr json::RecordForm kSetupParameterForm{
    "struct SetupParameter", json::kStrictRecord,
    json::required("key", &SetupParameter::key, json::as_string),
    json::required("value", &SetupParameter::value, json::as_f64),
    json::required("unit", &SetupParameter::unit, json::as_string)};

void write_game_id(json::Writer& out, model::GameId id) { out.string(model::game_id_str(id)); }

void write_parameters(json::Writer& out, const std::vector<SetupParameter>& parameters) {
  out.begin_array();
  for (const SetupParameter& p : parameters) kSetupParameterForm.write(out, p);
  out.end_array();
}

constexpr json::RecordForm kSavedSetupForm{
    "struct SavedSetup",
    json::kStrictRecord,
    json::required("id", &SavedSetup::id, json::as_string),
    json::required("name", &SavedSetup::name, json::as_string),
    json::required("notes", &SavedSetup::notes, json::as_string),
    json::required("gameId", &SavedSetup::gameId, model::read_game_id, write_game_id),
    json::required("carKey", &SavedSetup::carKey, json::as_string),
    json::required("carName", &SavedSetup::carName, json::as_string),
    json::field("trackKey", &SavedSetup::trackKey, json::as_string),
    json::field("trackName", &SavedSetup::trackName, json::as_string),
    json::required("parameters", &SavedSetup::parameters, read_setup_parameters, write_parameters),
    json::required("createdMs", &SavedSetup::createdMs, json::as_u64)};

constexpr json::RecordForm kSessionSetupForm{
    "struct SessionSetup", json::kStrictRecord,
    json::required("setup", &SessionSetup::setup, read_saved_setup, write_saved_setup),
    json::required("assignedMs", &SessionSetup::assignedMs, json::as_u64)};

constexpr json::RecordForm kSetupPatchForm{
    "struct SetupPatch", json::kStrictRecord,
    json::required("id", &SetupPatch::id, json::as_string),
    json::required("name", &SetupPatch::name, json::as_string),
    json::required("notes", &SetupPatch::notes, json::as_string)};

constexpr std::size_t kMaxParameters = 64;
constexpr double kMaxValue = 1e9;

bool has_control(const std::u32string& chars) {
  return std::ranges::any_of(chars, util::is_control_char);
}

// The characters of a text and whether one is a control character, as decode_utf8 and
// util::is_control_char count them.
struct CharScan {
  std::size_t chars = 0;
  bool control = false;
};

// Well-formed UTF-8 (every stored text the JSON reader let through) is walked in place, one
// character per sequence; only a text with an ill-formed sequence is decoded, which then
// counts each such sequence as U+FFFD. A library lists thousands of these texts per answer.
CharScan scan_chars(std::string_view text) {
  CharScan scan;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const std::size_t length = base::utf8_sequence_length(p, end);
    if (length == 0) {
      const std::u32string chars = util::decode_utf8(text);
      return {chars.size(), has_control(chars)};
    }
    const auto lead = static_cast<unsigned char>(*p);
    // C0 and DEL are one byte; C1 (U+0080-U+009F) is 0xC2 0x80-0x9F.
    if (lead <= 0x1F || lead == 0x7F || (lead == 0xC2 && static_cast<unsigned char>(p[1]) <= 0x9F))
      scan.control = true;
    ++scan.chars;
    p += length;
  }
  return scan;
}

std::size_t char_count(std::string_view text) { return scan_chars(text).chars; }

// The text without leading and trailing white space. One that begins and ends with a visible
// ASCII character trims to itself, known without the scan (every key of a library pays it).
std::string_view trimmed(std::string_view text) {
  const auto visible_ascii = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x80;
  };
  if (!text.empty() && visible_ascii(text.front()) && visible_ascii(text.back())) return text;
  return util::trim_white_space(text);
}

// Nothing but white space: what trims to nothing, found at the first other character
// instead of trimming the whole text.
bool is_blank(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = util::white_space_length(text, at);
    if (space == 0) return false;
    at += space;
  }
  return true;
}

bool has_prefix(std::string_view text, model::GameId game, std::string_view kind) {
  const std::string prefix = std::string(model::game_id_str(game)) + std::string(kind);
  return text.substr(0, prefix.size()) == prefix;
}

// The size cap, the JSON reader, then the rules.
template <class T, class Read, class Valid>
Result<T> parse_stored(std::string_view text, Read read, Valid valid, const char* invalid) {
  if (text.size() > kMaxSetupDataBytes) return fail("setup data is too large");
  VARNELL_ASSIGN_OR_RETURN(T record, json::with_text_error(json::read_text(text, read)));
  if (!valid(record)) return fail(invalid);
  return record;
}

}  // namespace

SavedSetup read_saved_setup(const json::Node& node) { return kSavedSetupForm(node); }

std::vector<SetupParameter> read_setup_parameters(const json::Node& node) {
  return json::as_array(node, kSetupParameterForm);
}

bool is_valid_setup_text(std::string_view text, std::size_t max_chars) {
  if (is_blank(text)) return false;
  const CharScan scan = scan_chars(text);
  return scan.chars <= max_chars && !scan.control;
}

bool is_valid_setup_track_key(model::GameId game, std::string_view track_key) {
  return is_valid_setup_text(track_key, 256) && has_prefix(track_key, game, ":track:");
}

bool check_setup_parameters(const std::vector<SetupParameter>& parameters) {
  if (parameters.empty() || parameters.size() > kMaxParameters) return false;
  // At most 64 keys: a search of the ones before costs less than a hash set's nodes.
  std::vector<std::string> seen;
  seen.reserve(parameters.size());
  for (const SetupParameter& p : parameters) {
    if (!is_valid_setup_text(p.key, 80)) return false;
    std::string key = util::to_lower(trimmed(p.key));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
    seen.push_back(std::move(key));
    if (!std::isfinite(p.value) || std::fabs(p.value) > kMaxValue) return false;
    const CharScan unit = scan_chars(p.unit);
    if (unit.chars > 20 || unit.control) return false;
  }
  return true;
}

bool validate_saved_setup(const SavedSetup& s) {
  return is_valid_setup_text(s.id, 512) && is_valid_setup_text(s.name, 120) &&
         char_count(s.notes) <= 2000 && is_valid_setup_text(s.carName, 240) &&
         is_valid_setup_text(s.carKey, 256) && has_prefix(s.carKey, s.gameId, ":car:") &&
         (!s.trackKey || is_valid_setup_track_key(s.gameId, *s.trackKey)) &&
         (!s.trackName || is_valid_setup_text(*s.trackName, 240)) &&
         check_setup_parameters(s.parameters);
}

bool setup_matches_context(const SavedSetup& setup, const context::SessionContext& context) {
  if (context.gameId != setup.gameId) return false;
  if (!context.carKey || *context.carKey != setup.carKey) return false;
  return !setup.trackKey || (context.trackKey && *context.trackKey == *setup.trackKey);
}

Result<SavedSetup> parse_saved_setup(std::string_view text) {
  return parse_stored<SavedSetup>(text, read_saved_setup, validate_saved_setup,
                                  "invalid saved setup");
}

Result<SessionSetup> parse_session_setup(std::string_view text) {
  return parse_stored<SessionSetup>(
      text, kSessionSetupForm, [](const SessionSetup& s) { return validate_saved_setup(s.setup); },
      "invalid session setup");
}

void write_saved_setup(json::Writer& out, const SavedSetup& s) { kSavedSetupForm.write(out, s); }

std::string write_saved_setup_json(const SavedSetup& setup) { return kSavedSetupForm.write(setup); }

void write_saved_setup_json(const SavedSetup& setup, std::string& out) {
  out += write_saved_setup_json(setup);
}

std::string write_session_setup_json(const SessionSetup& setup) {
  return kSessionSetupForm.write(setup);
}

namespace {

// A text member of `S` (a const record&, copied, or a record&&, moved) for a value form.
template <class S, class T>
decltype(auto) text_of(T& member) {
  if constexpr (std::is_const_v<std::remove_reference_t<S>>)
    return static_cast<const T&>(member);
  else
    return std::move(member);
}

// Members put in their key order, straight: the list form builds and copies a pair per member,
// which a library of 500 setups of 20 parameters pays ten thousand times.
template <class S, class P>
json::Value parameter_value(P& p) {
  json::Value v = json::Value::object();
  v.emplace("key", text_of<S>(p.key));
  v.emplace("unit", text_of<S>(p.unit));
  v.emplace("value", json::number(p.value));
  return v;
}

// Built straight, not the stored text read back: the setup library answers hundreds at once,
// and moves the texts of the setups it read.
template <class S>
json::Value setup_value(S&& s) {
  json::Value parameters = json::Value::array();
  for (auto& p : s.parameters) parameters.push_back(parameter_value<S>(p));
  json::Value v = json::Value::object();
  v.emplace("carKey", text_of<S>(s.carKey));
  v.emplace("carName", text_of<S>(s.carName));
  v.emplace("createdMs", s.createdMs);
  v.emplace("gameId", model::game_id_value(s.gameId));
  v.emplace("id", text_of<S>(s.id));
  v.emplace("name", text_of<S>(s.name));
  v.emplace("notes", text_of<S>(s.notes));
  v.emplace("parameters", std::move(parameters));
  v.emplace("trackKey", s.trackKey ? json::Value(text_of<S>(*s.trackKey)) : json::Value(nullptr));
  v.emplace("trackName",
            s.trackName ? json::Value(text_of<S>(*s.trackName)) : json::Value(nullptr));
  return v;
}

}  // namespace

json::Value setup_parameter_value(const SetupParameter& p) {
  return parameter_value<const SetupParameter&>(p);
}

json::Value saved_setup_value(const SavedSetup& s) { return setup_value(s); }

json::Value saved_setup_value(SavedSetup&& s) { return setup_value(std::move(s)); }

json::Value session_setup_value(const std::optional<SessionSetup>& setup) {
  if (!setup) return nullptr;
  return json::Value{{"setup", saved_setup_value(setup->setup)}, {"assignedMs", setup->assignedMs}};
}

Result<SetupPatch> parse_setup_patch(const json::Value& params) {
  return json::with_text_error(json::read_value(params, kSetupPatchForm));
}

Result<SavedSetup> next_saved_setup_row(std::string_view id, std::string_view data) {
  auto setup = parse_saved_setup(data);
  if (!setup) return setup;
  if (setup->id != id) return fail("setup identity mismatch");
  return setup;
}

}  // namespace varnell_core::storage::setups
