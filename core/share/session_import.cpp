#include "share/session_import.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "codec/base64.h"
#include "share/share_text.h"
#include "storage/samples/samples_blob.h"
#include "util/clock.h"

namespace varnell_core::share {
namespace {

namespace db = storage::db;
using json::Value;

Result<PreparedImport> refused(std::string_view text) { return fail(std::string(text)); }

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

// The bytes of a base64 text when they also decode as what `decodes` checks.
template <class Decodes>
std::optional<std::vector<std::uint8_t>> blob_of(const std::optional<std::string>& text,
                                                 Decodes&& decodes) {
  if (!text) return std::nullopt;
  auto bytes = codec::base64_decode(*text);
  if (!bytes || !decodes(*bytes)) return std::nullopt;
  return bytes;
}

// One lap of the file made ready for the store, or none when its time is implausible.
std::optional<db::ImportedLap> prepared_lap(FileLap& lap) {
  auto& summary = lap.summary;
  if (!is_plausible_time(summary.timeMs)) return std::nullopt;  // NaN fails too
  summary.lapId = sanitize_share_text(summary.lapId);
  if (summary.invalidReason) summary.invalidReason = sanitize_share_text(*summary.invalidReason);
  db::ImportedLap out;
  out.samples = blob_of(lap.samples, [](const std::vector<std::uint8_t>& bytes) {
    return storage::samples::decode_lap_samples(bytes).has_value();
  });
  lap.samples.reset();
  std::optional<analysis::LapTrace> trace;
  auto trace_bytes = blob_of(lap.trace, [&](const std::vector<std::uint8_t>& bytes) {
    trace = analysis::decode_lap_trace(bytes);
    return trace.has_value();
  });
  lap.trace.reset();
  summary.hasSamples = out.samples.has_value();
  summary.hasTrace = trace_bytes.has_value();
  if (trace_bytes) {
    const auto analysis = analysis::analyse_lap(*trace, summary.number, summary.timeMs,
                                                summary.valid, summary.fuelUsed);
    out.detail = db::ImportedLap::Detail{std::move(*trace_bytes),
                                         analysis::write_lap_analysis_json(analysis)};
  }
  out.summary = std::move(summary);
  return out;
}

db::StoredSession session_record(const FileSession& file, const std::string& driver,
                                 std::int64_t now_ms) {
  db::StoredSession s;
  s.started_ms = std::clamp<std::int64_t>(file.startedMs, 0, now_ms);
  if (file.endedMs) s.ended_ms = std::clamp<std::int64_t>(*file.endedMs, s.started_ms, now_ms);
  s.car_code = file.carCode;
  s.car_name = sanitize_share_text(file.carName);
  if (file.category) s.category = sanitize_share_text(*file.category);
  s.track_name = sanitize_share_text(file.trackName);
  s.source = std::string(db::kSourceImported);
  s.status = std::string(db::kStatusClosed);
  s.driver = driver;
  // As read: the names are not sanitised for the context, and it is stored unchanged.
  s.context =
      file.context.game_id
          ? file.context
          : context::legacy_context(
                file.carCode, file.carName,
                file.category ? std::optional<std::string_view>(*file.category) : std::nullopt,
                file.trackName);
  return s;
}

}  // namespace

Result<PreparedImport> prepare_session_import(std::string_view text, std::int64_t now_ms) {
  auto document = json::parse(text);
  if (!document || !is_session_file(*document)) return refused(kNotASessionFile);
  if (!is_readable_version(*document)) return refused(kNewerVersion);
  auto file = parse_session_file(std::move(*document));
  if (!file) return refused(kDamagedFile);
  if (file->laps.empty() || file->laps.size() > kMaxFileLaps) return refused(kNoLaps);

  PreparedImport out;
  out.driver = sanitize_share_text(file->driver);
  if (out.driver.empty()) out.driver.push_back('?');  // (g++ 12 warns falsely on = "?")
  for (FileLap& lap : file->laps)
    if (auto ready = prepared_lap(lap)) out.laps.push_back(std::move(*ready));
  if (out.laps.empty()) return refused(kNoReadableLaps);
  out.session = session_record(file->session, out.driver, std::max<std::int64_t>(now_ms, 0));
  out.origin = sanitize_share_text(file->session.id);
  out.origin.append(":").append(out.driver);
  return out;
}

Result<ImportSummary> import_session_file(db::Connection& db, std::string_view text) {
  auto prepared = prepare_session_import(text, util::now_unix_ms());
  if (!prepared) return fail(std::move(prepared).error());
  auto id = db::import_shared_session(db, prepared->session, prepared->driver, prepared->origin,
                                      prepared->laps);
  if (!id) return fail(db::sql_error_text(std::move(id).error()));
  return ImportSummary{std::move(id).value(), prepared->driver,
                       static_cast<std::int64_t>(prepared->laps.size()),
                       prepared->session.track_name};
}

}  // namespace varnell_core::share
