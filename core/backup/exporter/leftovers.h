#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The sweep of what a killed export, preview or restore left behind: its temporary files
// carry a fresh UUID in their names, so nothing else ever removes them.
namespace varnell_core::backup::exporter {

// Names `prefix` + a lower-case hyphenated UUID + `suffix`; with `open_middle` set, `prefix`
// + any non-empty text + `middle_end` + the UUID + `suffix` (a temporary beside a file whose
// own name varies). Only a form with `folder` set matches a folder (removed whole, its links
// removed, never followed).
struct LeftoverForm {
  std::string prefix;
  std::string suffix;
  bool folder = false;
  bool open_middle = false;
  std::string middle_end{};
};

inline constexpr std::chrono::seconds kLeftoverAge{3600};

// Removes the entries of `folder` (not below it) that match a form exactly and were modified
// more than kLeftoverAge before `now`, judged by lstat: a link is itself removed, never
// followed; a non-folder form never removes a folder. Every failure is ignored.
void remove_stale_leftovers(const std::filesystem::path& folder,
                            std::span<const LeftoverForm> forms,
                            std::chrono::system_clock::time_point now);
void remove_stale_leftovers(const std::filesystem::path& folder,
                            std::span<const LeftoverForm> forms);

// The temporary folder's forms: "varnell-backup-snapshot-U.db" and
// "varnell-restore-database-U.db", each also with "-journal", "-wal" and "-shm".
std::vector<LeftoverForm> temp_database_forms();
// The form of a temporary archive beside `destination_name`: "." + name + "." + U + ".tmp".
LeftoverForm temp_archive_form(std::string_view destination_name);
// A staging folder "backup-U".
LeftoverForm staging_folder_form();

// Whether `text` is a UUID in lower-case hyphenated form (36 characters).
bool is_lower_uuid(std::string_view text);

}  // namespace varnell_core::backup::exporter
