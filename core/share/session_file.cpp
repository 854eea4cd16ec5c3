/*
 * Holds both directions of the shared-session file. Reading goes from a parsed document down
 * through read_file_session and read_file_lap, which pull typed members with the helpers below and
 * move the strings out of the tree. Writing is a stream: the constructor puts down the header and
 * opens the laps array, lap adds one element per call and finish closes the text, so the calls
 * must come in that order.
 */
#include "share/session_file.h"

#include <limits>
#include <utility>

#include "codec/base64.h"

namespace varnell_core::share {
namespace {

using json::Value;

// The member `key` of an object value, or nullptr.
Value* member(Value& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A JSON integer token within [low, high]; none for any other value (a float token too).
std::optional<std::int64_t> integer_in(const Value* v, std::int64_t low, std::int64_t high) {
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  std::int64_t n = 0;
  // An unsigned value is tested before the cast: 2^63 would otherwise turn into the lowest int64
  // and pass the full range that i64_of asks for.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    n = static_cast<std::int64_t>(u);
  } else {
    n = v->get<std::int64_t>();
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> i64_of(const Value* v) { return integer_in(v, kI64Min, kI64Max); }

// Moves the text out of the tree, so a member can be read this way only once.
std::optional<std::string> text_of(Value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::move(v->get_ref<std::string&>());
}

// Missing and null give none; `ok` turns false on any other non-string value.
std::optional<std::string> optional_text_of(Value* v, bool& ok) {
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return std::move(v->get_ref<std::string&>());
}

}  // namespace

// On false `out` may be partly filled, since the context is stored before the required members are
// checked; the caller has to drop it.
bool read_file_session(Value& v, FileSession& out) {
  if (!v.is_object()) return false;
  // The context's members lie inline among the session's own, so its reader gets the same object.
  auto context = json::read_value(v, context::read_session_context);
  if (!context) return false;
  out.context = std::move(context).value();
  auto id = text_of(member(v, "id"));
  auto started = i64_of(member(v, "startedMs"));
  auto car_code = integer_in(member(v, "carCode"), std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
  auto car_name = text_of(member(v, "carName"));
  auto track_name = text_of(member(v, "trackName"));
  if (!id || !started || !car_code || !car_name || !track_name) return false;
  out.id = std::move(*id);
  out.startedMs = *started;
  out.carCode = static_cast<std::int32_t>(*car_code);
  out.carName = std::move(*car_name);
  out.trackName = std::move(*track_name);
  // Missing and null both mean no end time. Anything else must be an integer token, so "5" or 5.0
  // fails the session instead of passing as absent.
  if (Value* ended = member(v, "endedMs"); ended != nullptr && !ended->is_null()) {
    out.endedMs = i64_of(ended);
    if (!out.endedMs) return false;
  }
  bool ok = true;
  out.category = optional_text_of(member(v, "category"), ok);
  return ok;
}

// The blob texts are taken as plain strings and not decoded here. Both share one `ok`, so a
// non-string in either fails the lap.
bool read_file_lap(Value& v, FileLap& out) {
  if (!v.is_object()) return false;
  Value* summary = member(v, "summary");
  if (summary == nullptr) return false;
  auto read = session::records::deserialize_lap_summary_value(*summary);
  if (!read) return false;
  out.summary = std::move(read).value();
  bool ok = true;
  out.samples = optional_text_of(member(v, "samples"), ok);
  out.trace = optional_text_of(member(v, "trace"), ok);
  return ok;
}

namespace {

// Takes the writer first so that `optional` can call it just as it calls the writer's own members.
void blob(json::Writer& out, const std::vector<std::uint8_t>& bytes) {
  out.string(codec::base64_encode(bytes));
}

}  // namespace

// Format and version are only read by type, not compared with kSessionFileFormat or
// kSessionFileVersion: version 7 parses here, and the import tests both before it calls this.
Result<SessionFile> parse_session_file(Value document) {
  const auto damaged = [] { return fail(std::string(kDamagedFile)); };
  if (!document.is_object()) return damaged();
  SessionFile file;
  auto format = text_of(member(document, "format"));
  auto version =
      integer_in(member(document, "version"), 0, std::numeric_limits<std::uint32_t>::max());
  auto app_version = text_of(member(document, "appVersion"));
  auto driver = text_of(member(document, "driver"));
  auto exported = i64_of(member(document, "exportedMs"));
  if (!format || !version || !app_version || !driver || !exported) return damaged();
  file.format = std::move(*format);
  file.version = static_cast<std::uint32_t>(*version);
  file.appVersion = std::move(*app_version);
  file.driver = std::move(*driver);
  file.exportedMs = *exported;
  Value* session = member(document, "session");
  if (session == nullptr || !read_file_session(*session, file.session)) return damaged();
  Value* laps = member(document, "laps");
  if (laps == nullptr || !laps->is_array()) return damaged();
  // An empty array is accepted and gives no laps; the import relies on this when it passes the
  // header with an empty `laps` and reads the real laps separately.
  file.laps.resize(laps->size());
  for (std::size_t i = 0; i < laps->size(); ++i)
    if (!read_file_lap((*laps)[i], file.laps[i])) return damaged();
  return file;
}

SessionFileWriter::SessionFileWriter(std::string_view app_version, std::string_view driver,
                                     std::int64_t exported_ms, const FileSession& session) {
  out_.begin_object();
  out_.key("format").string(kSessionFileFormat);
  out_.key("version").uinteger(kSessionFileVersion);
  out_.key("appVersion").string(app_version);
  out_.key("driver").string(driver);
  out_.key("exportedMs").integer(exported_ms);
  out_.key("session").begin_object();
  context::session_context_fields(session.context, out_);
  out_.key("id").string(session.id);
  out_.key("startedMs").integer(session.startedMs);
  out_.key("endedMs").optional(session.endedMs, &json::Writer::integer);
  out_.key("carCode").integer(session.carCode);
  out_.key("carName").string(session.carName);
  out_.key("category").optional(session.category, &json::Writer::string);
  out_.key("trackName").string(session.trackName);
  out_.end_object();
  // Stays open after the constructor: lap appends to it and finish closes it, so size() between
  // laps measures a text still lacking its two closing brackets.
  out_.key("laps").begin_array();
}

void SessionFileWriter::lap(const session::records::LapSummary& summary,
                            const std::optional<std::vector<std::uint8_t>>& samples,
                            const std::optional<std::vector<std::uint8_t>>& trace) {
  out_.begin_object();
  out_.key("summary");
  session::records::write_lap_summary(out_, summary);
  out_.key("samples").optional(samples, blob);
  out_.key("trace").optional(trace, blob);
  out_.end_object();
}

std::string SessionFileWriter::finish() {
  out_.end_array();
  out_.end_object();
  return out_.take();
}

}  // namespace varnell_core::share
