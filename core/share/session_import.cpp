#include "share/session_import.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "codec/base64.h"
#include "share/json_scan.h"
#include "share/share_text.h"
#include "storage/samples/samples_blob.h"
#include "util/clock.h"

namespace varnell_core::share {
namespace {

namespace db = storage::db;
namespace import = storage::import;

using json::Value;

Result<PreparedImport> refused(std::string_view text) { return fail(std::string(text)); }

// The most values one member of a file (the session, one lap) may parse to: far above what
// any lap holds, and a few MB of tree at most however the text is made.
constexpr std::size_t kMaxMemberValues = 100'000;

bool is_session_file(const Value& document) {
  if (!document.is_object()) return false;
  auto format = document.find("format");
  return format != document.end() && format->is_string() &&
         format->get_ref<const std::string&>() == kSessionFileFormat;
}

// A JSON integer token from 0 to 2 (2.0 and "2" are not).
bool is_readable_version(const Value& document) {
  auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer()) return false;
  if (version->is_number_unsigned()) return version->get<std::uint64_t>() <= kSessionFileVersion;
  const auto n = version->get<std::int64_t>();
  return n >= 0 && n <= static_cast<std::int64_t>(kSessionFileVersion);
}

bool is_plausible_time(double time_ms) { return time_ms > 0 && time_ms <= kMaxImportedLapMs; }

// One lap of the file made ready for the store, or none when its time is implausible or a
// blob of it claims more than any live lap holds (a damaged lap). A blob that does not
// decode is left out and the lap kept. `values_left` is what the import may still decode of
// traces, taken from by the trace's header before it is decoded; a trace past it leaves it
// at none (the file is then refused) and the lap unread.
std::optional<import::ImportedLap> prepared_lap(FileLap& lap,
                                                std::optional<std::uint64_t>& values_left) {
  auto& summary = lap.summary;
  if (!is_plausible_time(summary.timeMs)) return std::nullopt;  // NaN fails too
  std::optional<std::vector<std::uint8_t>> samples, trace_bytes;
  if (lap.samples) {
    if (auto decoded = codec::base64_decode(*lap.samples)) samples = std::move(*decoded);
  }
  lap.samples.reset();
  if (lap.trace) {
    if (auto decoded = codec::base64_decode(*lap.trace)) trace_bytes = std::move(*decoded);
  }
  lap.trace.reset();
  if ((samples && storage::samples::is_oversized_lap_samples(*samples)) ||
      (trace_bytes && analysis::is_oversized_lap_trace(*trace_bytes)))
    return std::nullopt;
  if (trace_bytes) {
    if (const auto shape = analysis::lap_trace_shape(*trace_bytes)) {
      if (!values_left || shape->values() > *values_left) {
        values_left.reset();
        return std::nullopt;
      }
      *values_left -= shape->values();
    }
  }
  summary.lapId = sanitize_share_text(summary.lapId);
  if (summary.invalidReason) summary.invalidReason = sanitize_share_text(*summary.invalidReason);
  import::ImportedLap out;
  if (samples && storage::samples::decode_lap_samples(*samples)) out.samples = std::move(samples);
  std::optional<analysis::LapTrace> trace;
  if (trace_bytes) trace = analysis::decode_lap_trace(*trace_bytes);
  summary.hasSamples = out.samples.has_value();
  summary.hasTrace = trace.has_value();
  if (trace) {
    const auto analysis = analysis::analyse_lap(*trace, summary.number, summary.timeMs,
                                                summary.valid, summary.fuelUsed);
    out.detail = import::ImportedLap::Detail{std::move(*trace_bytes),
                                             analysis::write_lap_analysis_json(analysis)};
  }
  out.summary = std::move(summary);
  return out;
}

// The members of the file's object that the import reads, as parsed values, and the text of
// `laps`. A member is parsed only when its tree stays within kMaxMemberValues; a larger one
// reads as null, the wrong type for every member.
struct ScannedFile {
  Value head = Value::object();
  std::optional<std::string_view> laps;
};

bool is_read_member(std::string_view key) {
  return key == "format" || key == "version" || key == "appVersion" || key == "driver" ||
         key == "exportedMs" || key == "session";
}

Value parsed_member(std::string_view text, std::size_t values) {
  if (values > kMaxMemberValues) return Value();
  auto parsed = json::parse(text);
  return parsed ? std::move(parsed).value() : Value();
}

// The whole text checked as JSON without a tree of it. A text whose leading members already
// name another format, or a version this program cannot read, is refused there.
Result<ScannedFile> scan_file(std::string_view text) {
  JsonScan scan(text, 1, true);
  ScannedFile file;
  if (!scan.take('{')) return fail(std::string(kNotASessionFile));
  bool empty = scan.take('}');
  for (std::size_t index = 0; !empty; ++index) {
    auto key = scan.string();
    if (!key || !scan.take(':')) return fail(std::string(kNotASessionFile));
    std::size_t values = 0;
    auto member = scan.value(values);
    if (!member) return fail(std::string(kNotASessionFile));
    if (*key == "laps") {
      file.laps = *member;
    } else if (is_read_member(*key)) {
      file.head[*key] = parsed_member(*member, values);
      if (index == 0 && *key == "format" && !is_session_file(file.head))
        return fail(std::string(kNotASessionFile));
      if (index == 1 && *key == "version" && !is_readable_version(file.head))
        return fail(std::string(kNewerVersion));
    }
    if (scan.take('}')) break;
    if (!scan.take(',')) return fail(std::string(kNotASessionFile));
  }
  if (!scan.at_end()) return fail(std::string(kNotASessionFile));
  return file;
}

// Calls `each(FileLap&)` for every element of the (already checked) `laps` text, in order,
// until one does not read or `each` answers false; false then.
template <class Each>
bool for_each_lap(std::string_view laps, Each&& each) {
  JsonScan scan(laps, 2);
  if (!scan.take('[')) return false;
  if (scan.take(']')) return true;
  for (;;) {
    std::size_t values = 0;
    auto element = scan.value(values);
    if (!element || values > kMaxMemberValues) return false;
    auto parsed = json::parse(*element);
    if (!parsed) return false;
    FileLap lap;
    if (!read_file_lap(*parsed, lap) || !each(lap)) return false;
    if (scan.take(']')) return true;
    if (!scan.take(',')) return false;
  }
}

std::size_t lap_count(std::string_view laps) {
  JsonScan scan(laps, 2);
  std::size_t count = 0;
  if (!scan.take('[') || scan.take(']')) return 0;
  do {
    std::size_t values = 0;
    if (!scan.value(values)) return count;
    ++count;
  } while (scan.take(','));
  return count;
}

db::StoredSession session_record(const FileSession& file, const std::string& driver,
                                 std::int64_t now_ms) {
  db::StoredSession s;
  s.startedMs = std::clamp<std::int64_t>(file.startedMs, 0, now_ms);
  if (file.endedMs) s.endedMs = std::clamp<std::int64_t>(*file.endedMs, s.startedMs, now_ms);
  s.carCode = file.carCode;
  s.carName = sanitize_share_text(file.carName);
  if (file.category) s.category = sanitize_share_text(*file.category);
  s.trackName = sanitize_share_text(file.trackName);
  s.source = std::string(db::kSourceImported);
  s.status = std::string(db::kStatusClosed);
  s.driver = driver;
  // As read: the names are not sanitised for the context, and it is stored unchanged.
  s.context =
      file.context.gameId
          ? file.context
          : context::legacy_context(
                file.carCode, file.carName,
                file.category ? std::optional<std::string_view>(*file.category) : std::nullopt,
                file.trackName);
  return s;
}

}  // namespace

Result<PreparedImport> prepare_session_import(std::string_view text, std::int64_t now_ms) {
  VARNELL_ASSIGN_OR_RETURN(auto scanned, scan_file(text));
  Value& head = scanned.head;
  if (!is_session_file(head)) return refused(kNotASessionFile);
  if (!is_readable_version(head)) return refused(kNewerVersion);
  // The header and the session as the whole document's reading takes them; the laps follow
  // one at a time, so that only one lap's tree is ever held.
  head["laps"] = Value::array();
  auto file = parse_session_file(std::move(head));
  if (!file || !scanned.laps || !scanned.laps->starts_with('[')) return refused(kDamagedFile);
  const std::size_t count = lap_count(*scanned.laps);
  const bool storable = count > 0 && count <= kMaxFileLaps;

  PreparedImport out;
  std::optional<std::uint64_t> values_left = analysis::kRequestTraceValueBudget;
  const bool read = for_each_lap(*scanned.laps, [&](FileLap& lap) {
    if (!storable) return true;  // each still has to read: a damaged lap is told first
    if (auto ready = prepared_lap(lap, values_left)) out.laps.push_back(std::move(*ready));
    return values_left.has_value();
  });
  if (!values_left) return refused(kTooLargeFile);  // its traces: more than a request decodes
  if (!read) return refused(kDamagedFile);
  if (!storable) return refused(kNoLaps);
  out.driver = sanitize_share_text(file->driver);
  if (out.driver.empty()) out.driver.push_back('?');  // (g++ 12 warns falsely on = "?")
  if (out.laps.empty()) return refused(kNoReadableLaps);
  out.session = session_record(file->session, out.driver, std::max<std::int64_t>(now_ms, 0));
  out.origin = sanitize_share_text(file->session.id);
  out.origin.append(":").append(out.driver);
  return out;
}

Result<ImportSummary> import_session_file(db::Connection& db, std::string_view text) {
  VARNELL_ASSIGN_OR_RETURN(auto prepared, prepare_session_import(text, util::now_unix_ms()));
  VARNELL_ASSIGN_OR_RETURN(
      auto id, storage::import::import_shared_session(db, prepared.session, prepared.driver,
                                                      prepared.origin, prepared.laps));
  return ImportSummary{std::move(id), prepared.driver,
                       static_cast<std::int64_t>(prepared.laps.size()), prepared.session.trackName};
}

}  // namespace varnell_core::share
