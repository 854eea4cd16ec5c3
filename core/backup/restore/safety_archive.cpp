/*
 * Archives the local files a restore is about to replace, thins out older archives of that kind
 * and sweeps temporaries left by interrupted runs. Writing ends with pruning, so the new archive
 * is ranked by modification time with the older ones. The naming, the name test and the sweep
 * share one prefix and suffix, so what is written is also found again. Failures in writing reach
 * the caller; pruning and sweeping report nothing.
 */
#include "backup/restore/safety_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "backup/exporter/leftovers.h"
#include "backup/exporter/temp_file.h"
#include "backup/exporter/write_archive.h"
#include "backup/restore/file_moves.h"
#include "backup/restore/placing.h"
#include "util/os_error.h"
#include "util/uuid.h"

namespace varnell_core::backup::restore {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSafetyPrefix = "pre-restore-";
constexpr std::string_view kSafetySuffix = ".gt7backup";
constexpr std::size_t kUuidLength = 36;

bool is_safety_archive_name(std::string_view name) {
  // The minimum is 12 + 1 + 36 + 10 = 59 characters, which counts the dash before the UUID and
  // allows an empty text in the middle. Without this test the index arithmetic below could wrap on
  // a short name.
  if (name.size() < kSafetyPrefix.size() + 1 + kUuidLength + kSafetySuffix.size()) return false;
  if (!name.starts_with(kSafetyPrefix) || !name.ends_with(kSafetySuffix)) return false;
  const std::string_view rest = name.substr(0, name.size() - kSafetySuffix.size());
  return rest[rest.size() - kUuidLength - 1] == '-' &&
         exporter::is_lower_uuid(rest.substr(rest.size() - kUuidLength));
}

// A folder of its own, not a link to one.
bool is_real_folder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<fs::path> write_restore_safety_archive(const fs::path& data_dir,
                                              const std::string& folder_id,
                                              std::span<const PlannedFile> replacements) {
  const fs::path backups = data_dir / "backups";
  const fs::path destination = backups / (std::string(kSafetyPrefix) + folder_id + "-" +
                                          util::new_uuid_v4() + std::string(kSafetySuffix));
  // The path is checked before make_folders runs, so a refused destination returns without
  // "backups" being created here.
  if (auto checked = check_restore_destination(data_dir, destination); !checked)
    return fail(std::move(checked).error());
  if (auto made = make_folders(data_dir, backups); !made)
    return fail("could not prepare settings safety archive: " + made.error());
  std::vector<std::string> names;
  names.reserve(replacements.size());
  for (const PlannedFile& file : replacements) names.push_back(file.name);
  if (auto written = exporter::write_safety_archive(data_dir, destination, names); !written)
    return fail("could not create settings safety archive: " + written.error());
  // Reached only once the new archive is written: a failed export has already returned and costs
  // no older archive.
  prune_safety_archives(backups, kKeptSafetyArchives);
  return destination;
}

void prune_safety_archives(const fs::path& backups, std::size_t keep) {
  DIR* listing = ::opendir(backups.c_str());
  if (listing == nullptr) return;
  std::vector<std::pair<timespec, std::string>> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_safety_archive_name(entry->d_name)) continue;
    struct stat info {};
    // The lookup goes through the open listing rather than the path again. An entry that vanished
    // since it was listed fails here and is neither counted nor deleted.
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) found.emplace_back(info.st_mtim, entry->d_name);
  }
  ::closedir(listing);
  if (found.size() <= keep) return;
  // Newest first by seconds, then nanoseconds, then the greater name, so equal times are ordered
  // the same way on every run. With `keep` 3 and five archives found, the entries at 3 and 4 are
  // the ones unlinked.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec > b.first.tv_nsec;
    return a.second > b.second;
  });
  for (std::size_t i = keep; i < found.size(); ++i) ::unlink((backups / found[i].second).c_str());
  flush_folder(backups);
}

void sweep_restore_leftovers(const fs::path& data_dir, const std::set<fs::path>& folders) {
  const auto database_forms = exporter::temp_database_forms();
  exporter::remove_stale_leftovers(exporter::temp_folder(), database_forms);
  const std::vector<exporter::LeftoverForm> beside{{".restore-", ".tmp"},
                                                   {".restore-old-", ".tmp"}};
  exporter::remove_stale_leftovers(data_dir, beside);
  // `folders` may hold the data directory itself, which was swept just above, and a link is passed
  // over so that the sweep stays out of its target.
  for (const fs::path& folder : folders)
    if (folder != data_dir && is_real_folder(folder))
      exporter::remove_stale_leftovers(folder, beside);
  const fs::path backups = data_dir / "backups";
  if (!is_real_folder(backups)) return;
  // The export's temporary beside a safety archive: "." + "pre-restore-…gt7backup" + "." + U
  // + ".tmp", whose own name carries a UUID of its own.
  const exporter::LeftoverForm safety_temp{"." + std::string(kSafetyPrefix), ".tmp", false, true,
                                           std::string(kSafetySuffix) + "."};
  exporter::remove_stale_leftovers(backups, std::span(&safety_temp, 1));
}

}  // namespace varnell_core::backup::restore
