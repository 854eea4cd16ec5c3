/*
 * Sorts each file of an archive's manifest into added, replaced or skipped, and fixes the path
 * where it will land. Training goals are parsed into the plan, and recordings are compared by
 * content so that restoring the same archive again adds no second copy. The other files are judged
 * by name, by the user's options and by whether something stands at the destination. This reads
 * the data directory but changes nothing there, so what it finds can be out of date by the time of
 * writing.
 */
#include "backup/restore/restore_plan.h"

#include <sys/stat.h>

#include <cerrno>

#include "backup/archive/archive_names.h"
#include "backup/restore/placing.h"
#include "training/training_file.h"
#include "util/unicode.h"

namespace varnell_core::backup::restore {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordings = "recordings/";

// "settings.json" and "settings.old.json" match, "settings-a.json" does not; the dashboard test
// below also accepts a hyphen.
bool is_settings_name(std::string_view name) {
  return name == "settings.json" || name.starts_with("settings.");
}

bool is_dashboard_name(std::string_view name) {
  return name == "dashboard.json" || name.starts_with("dashboard-") ||
         name.starts_with("dashboard.");
}

// Chooses only the wording of a warning. A kept file of no known kind is counted as skipped
// without one.
bool is_asset_name(std::string_view name) {
  for (std::string_view prefix : {"tracks/", "tracks-", "versions/", "versions-", "track-packs/"})
    if (name.starts_with(prefix)) return true;
  return false;
}

// The training document, read whole (at most its manifest size) and parsed.
Result<std::vector<training::TrainingGoal>> read_training(const zip::BackupArchive& archive,
                                                          std::string_view name) {
  std::string bytes;
  VARNELL_TRY(zip::extract_backup_entry(
      archive, name, [&](std::span<const std::uint8_t> piece) -> Result<std::size_t> {
        bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return piece.size();
      }));
  return training::parse_training_data(bytes);
}

// Whether the file at `path` holds exactly the content of `digest` (lower-case hex).
Result<bool> holds(const fs::path& path, const std::string& digest) {
  VARNELL_ASSIGN_OR_RETURN(auto found, sha256_file_hex(path));
  return found == digest;
}

// Where a recording lands; an existing one of the same digest is its own target.
Result<fs::path> recording_target(const fs::path& destination, const std::string& digest) {
  // Tries the plain name, then one made from the digest, and accepts a name that is free or
  // already holds the same content. A caller can therefore take an existing target as a finished
  // copy. A third name is never tried: different data under the second one is an error, so nothing
  // local is overwritten.
  if (!entry_exists(destination)) return destination;
  VARNELL_ASSIGN_OR_RETURN(auto same, holds(destination, digest));
  if (same) return destination;
  if (destination.filename().empty()) return fail("recording path has no filename");
  if (destination.parent_path().empty()) return fail("recording path has no parent");
  const std::string stem = util::utf8_lossy(destination.stem().string());
  // The extension comes with its dot, which the next line cuts off. With a digest starting
  // "0123456789ab", "lap.bin" becomes "lap-0123456789ab.bin"; "lap" and "lap." have no usable
  // extension and become "lap-0123456789ab.gt7rec".
  std::string extension = destination.extension().string();
  extension = extension.size() > 1 ? util::utf8_lossy(extension.substr(1)) : "gt7rec";
  const fs::path second =
      destination.parent_path() / (stem + "-" + digest.substr(0, 12) + "." + extension);
  if (!entry_exists(second)) return second;
  VARNELL_ASSIGN_OR_RETURN(auto second_same, holds(second, digest));
  if (second_same) return second;
  return fail("generated recording destination already contains different data");
}

}  // namespace

// Looks at the entry itself, so a link to nowhere still occupies its name. An error such as a
// denied permission also counts as present, which keeps the restore from treating an unreadable
// place as free.
bool entry_exists(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

Result<RestorePlan> plan_restore(const zip::BackupArchive& archive, const fs::path& data_dir,
                                 const std::string& folder_id, const BackupOptions& options) {
  RestorePlan plan;
  for (const archive::BackupEntry& entry : archive.manifest.files) {
    const std::string& name = entry.path;
    if (name == archive::kDatabaseName) continue;
    // Goes into the plan as goals and never as a file, so a local training.json is joined with
    // them instead of being replaced or skipped.
    if (name == "training.json") {
      VARNELL_ASSIGN_OR_RETURN(auto goals, read_training(archive, name));
      plan.training = std::move(goals);
      continue;
    }
    if (auto allowed = archive::check_backup_path(name); !allowed)
      return fail(std::move(allowed).error());
    if (name.starts_with(kRecordings)) {
      // The prefix is cut off and the rest kept, subfolders included: "recordings/a/b.gt7rec"
      // lands at "recordings/imported/" + folder_id + "/a/b.gt7rec".
      const fs::path destination = data_dir / "recordings" / "imported" / folder_id /
                                   std::string_view(name).substr(kRecordings.size());
      if (auto checked = check_restore_destination(data_dir, destination); !checked)
        return fail(std::move(checked).error());
      // Compared in lower case: a manifest's digest may be written in either.
      const std::string digest = util::lower_ascii(entry.sha256);
      VARNELL_ASSIGN_OR_RETURN(auto target, recording_target(destination, digest));
      // Filled for skipped recordings too, because the merge needs the final path of each one,
      // under whichever name it landed.
      plan.recordings.emplace(name, util::utf8_lossy(target.string()));
      plan.folders.insert(target.parent_path());
      // An existing target holds the same content, as recording_target has compared the digests,
      // so skipping it loses nothing.
      if (entry_exists(target)) {
        ++plan.skipped;
      } else {
        plan.additions.push_back({name, target});
      }
      continue;
    }
    const fs::path destination = data_dir / name;
    if (auto checked = check_restore_destination(data_dir, destination); !checked)
      return fail(std::move(checked).error());
    plan.folders.insert(destination.parent_path());
    const bool settings = is_settings_name(name);
    const bool dashboard = is_dashboard_name(name);
    const bool exists = entry_exists(destination);
    // Replacing needs both an existing file and the option for its kind. An existing
    // "settings.json" with options.settings off is kept with a warning, while a missing one is
    // added whatever the options say. Assets are never replaced.
    if (exists && ((settings && options.settings) || (dashboard && options.dashboards))) {
      plan.replacements.push_back({name, destination});
    } else if (!exists) {
      plan.additions.push_back({name, destination});
    } else {
      ++plan.skipped;
      if (settings || dashboard) {
        plan.warnings.push_back("Kept local configuration file " + name + ".");
      } else if (is_asset_name(name)) {
        plan.warnings.push_back("Kept the local asset at " + name + ".");
      }
    }
  }
  return plan;
}

}  // namespace varnell_core::backup::restore
