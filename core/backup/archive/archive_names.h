#pragma once

// The names a backup archive may hold, their size limits and the counters over them.
// Names are relative paths with "/" between folders, compared byte for byte and
// case-sensitively; nothing here touches a file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_core::backup::archive {

inline constexpr std::uint64_t kMiB = 1024 * 1024;
inline constexpr std::uint64_t kGiB = 1024 * kMiB;

inline constexpr std::string_view kManifestName = "manifest.json";
inline constexpr std::string_view kDatabaseName = "gt7.db";
inline constexpr std::string_view kFormatTag = "varnell-backup";
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::int64_t kWrittenSchemaVersion = 9;
inline constexpr std::int64_t kMinSchemaVersion = 4;
inline constexpr std::int64_t kMaxSchemaVersion = 9;

// Archive-wide limits (a value equal to a limit passes).
inline constexpr std::uint64_t kMaxArchiveBytes = 8 * kGiB;
inline constexpr std::uint64_t kMaxEntries = 10'000;  // "manifest.json" included
inline constexpr std::size_t kMaxEntryNameBytes = 1024;
inline constexpr std::uint64_t kMaxExpandedBytes = 16 * kGiB;
inline constexpr std::uint64_t kMaxManifestBytes = 4 * kMiB;
inline constexpr std::uint64_t kMaxExpansionRatio = 2'000;
inline constexpr std::uint64_t kMaxDatabaseBytes = 512 * kMiB;

// Per-entry limits of `entry_size_limit`.
inline constexpr std::uint64_t kTrainingLimit = 1 * kMiB;
inline constexpr std::uint64_t kRecordingLimit = 2 * kGiB;
inline constexpr std::uint64_t kDocumentLimit = 32 * kMiB;
inline constexpr std::uint64_t kOtherEntryLimit = 512 * kMiB;

// Longest component of a recording path, longest learned-track stem, most version digits.
inline constexpr std::size_t kMaxPathComponentBytes = 240;
inline constexpr std::size_t kMaxTrackStemBytes = 120;
inline constexpr std::size_t kMaxVersionDigits = 20;

// The one gate between an archive's (or a data directory's) names and a path: succeeds when
// the name is safe and allow-listed, else fails with "unsafe archive path: " + the name (empty,
// absolute, a backslash, a ':', a control character U+0000-U+001F or U+007F-U+009F, an empty,
// "." or ".." segment) or "archive path is not an allowlisted app-data name: " + the name.
// The name is appended unchanged. Pure: it reads no file.
Status<> check_backup_path(std::string_view name);

// "settings.bak1" to "settings.bak5".
bool is_settings_backup_name(std::string_view name);

// Whether `name` is one of the five numbered copies of the document `base`: its extension
// (after the last '.' of its last component, unless that '.' starts the component) replaced
// by "bak1" to "bak5"; a base without one gains ".bak1" to ".bak5".
bool is_document_backup_name(std::string_view name, std::string_view base);

// Whether every '/'-separated component is 1 to 240 bytes of A-Z, a-z, 0-9, '-', '.' and '_'
// and neither "." nor "..". An empty path, a leading, trailing or doubled '/' is not.
bool is_safe_relative_path(std::string_view path);

// A learned track's file name below its folder: a stem of 1 to 120 of A-Z, a-z, 0-9, '-' and
// '_', then ".json".
bool is_track_file_name(std::string_view name);

// The largest uncompressed size allowed for an entry of this name: 1 MiB for
// "training.json", 2 GiB below "recordings/", 32 MiB for the settings, dashboard, track,
// version and track-pack documents, 512 MiB for any other name. Accepts any name.
std::uint64_t entry_size_limit(std::string_view name);

// What each name counts for in the manifest's counts.
bool counts_as_dashboard(std::string_view name);  // "dashboard.json", "dashboard-*.json"
bool counts_as_track(std::string_view name);      // "tracks/*", "tracks-*"
bool counts_as_version(std::string_view name);    // "versions/*.json", "versions-*.json"

std::uint64_t count_dashboard_entries(std::span<const std::string> names);
std::uint64_t count_track_entries(std::span<const std::string> names);
std::uint64_t count_version_entries(std::span<const std::string> names);

}  // namespace varnell_core::backup::archive
