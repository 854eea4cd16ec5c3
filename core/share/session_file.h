#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "context/session_context.h"
#include "json/json.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_rows.h"

// The shared-session file "orvane7-session": one compact JSON object carrying a stored
// session's identity, context and laps (summaries, samples and trace blobs in base64), as
// the three records below. Pure functions; any thread.
namespace varnell_core::share {

inline constexpr std::string_view kSessionFileFormat = "orvane7-session";
inline constexpr std::uint32_t kSessionFileVersion = 2;
inline constexpr std::size_t kMaxFileLaps = 1000;
// The import's limit on the text of a file, checked before it is parsed: 64 MiB passes.
inline constexpr std::size_t kMaxSessionFileBytes = 64u << 20;
inline constexpr std::string_view kTooLargeFile = "the session file is too large";

inline constexpr std::string_view kDamagedFile = "the session file is damaged";

// The session header, keys in written order: the context's eight members inline, then
// the session's own.
struct FileSession : storage::db::SessionRow {
  context::SessionContext context;
};

// One lap: its summary and its stored blobs as base64 texts.
struct FileLap {
  session::records::LapSummary summary;
  std::optional<std::string> samples;
  std::optional<std::string> trace;
};

struct SessionFile {
  std::string format;
  std::uint32_t version = 0;
  std::string appVersion;
  std::string driver;
  std::int64_t exportedMs = 0;
  FileSession session;
  std::vector<FileLap> laps;
};

// The typed reading of a parsed document (keys in any order, unknown keys ignored). The
// base64 texts are moved out of `document`. Any failure (a required key missing, a wrong
// type, a fraction or an integer out of its field's range, an unreadable LapSummary, a
// game id, session type or fuel unit that names nothing) is kDamagedFile.
Result<SessionFile> parse_session_file(json::Value document);

// The typed reading of the `session` member and of one element of `laps` alone, as
// parse_session_file reads them (the base64 texts moved out of `v`); false on any failure.
bool read_file_session(json::Value& v, FileSession& out);
bool read_file_lap(json::Value& v, FileLap& out);

// Writes the file compactly, keys in the order of the records, absent values as null.
class SessionFileWriter {
 public:
  SessionFileWriter(std::string_view app_version, std::string_view driver, std::int64_t exported_ms,
                    const FileSession& session);
  // One lap; `samples` and `trace` are the stored blobs (none: null).
  void lap(const session::records::LapSummary& summary,
           const std::optional<std::vector<std::uint8_t>>& samples,
           const std::optional<std::vector<std::uint8_t>>& trace);
  // Bytes written so far.
  std::size_t size() const { return out_.text().size(); }
  std::string finish();

 private:
  json::Writer out_;
};

}  // namespace varnell_core::share
