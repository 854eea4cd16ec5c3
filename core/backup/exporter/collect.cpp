/*
 * Builds the list of app-data files an export takes by offering candidate names to
 * add_export_file, which settles whether each one enters the inventory. Fixed names are offered
 * without looking, while the track, version and recording folders are listed first and filtered by
 * entry kind and name. The folder walks share list_folder, which reads one level and describes
 * links as links. Entries are only appended, so the order of the offers is the order of the
 * inventory. The first failure ends the collection and its text is passed up.
 */
#include "backup/exporter/collect.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "model/game_id.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace varnell_core::backup::exporter {

namespace {

enum class EntryKind { kFile, kFolder, kLink, kOther };

// Tells links apart only because the callers obtain the status with symlink_status; a status that
// follows links would report the target's type, and kLink would never come out.
EntryKind kind_of(const std::filesystem::file_status& status) {
  switch (status.type()) {
    case std::filesystem::file_type::regular: return EntryKind::kFile;
    case std::filesystem::file_type::directory: return EntryKind::kFolder;
    case std::filesystem::file_type::symlink: return EntryKind::kLink;
    default: return EntryKind::kOther;
  }
}

// Whether `path` is a folder of its own (not a link to one); unreadable counts as no.
bool is_real_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() ==
             std::filesystem::file_type::directory &&
         !error;
}

struct ListedEntry {
  std::string name;  // as text, invalid UTF-8 replaced by U+FFFD
  EntryKind kind;
};

// One level of a folder; the system's text when listing or reading an entry fails.
Result<std::vector<ListedEntry>> list_folder(const std::filesystem::path& folder) {
  std::vector<ListedEntry> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return fail(util::os_error_text(error));
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return fail(util::os_error_text(error));
    const auto status = it->symlink_status(error);
    if (error) return fail(util::os_error_text(error));
    entries.push_back({util::utf8_lossy(it->path().filename().string()), kind_of(status)});
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops before its own
  // check can see the error. Without this second check a half-read folder would pass as a complete
  // listing.
  if (error) return fail(util::os_error_text(error));
  return entries;
}

// Accepts 1 to 20 ASCII digits and converts nothing, so "7" and "007" are two different stems and
// no numeric range applies. The empty stem left by a file named just ".json" is refused.
bool is_version_stem(std::string_view stem) {
  if (stem.empty() || stem.size() > 20) return false;
  for (const char c : stem)
    if (c < '0' || c > '9') return false;
  return true;
}

// A regular file, following a link (the pair test of the version folder).
bool is_file_following_links(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Takes one level only: sub-folders and links are passed over by the kind test. Files are offered
// in the order the system lists them, which is not sorted.
Status<> add_track_folder(Inventory& inventory, const std::filesystem::path& data_dir,
                          const std::string& folder) {
  if (!is_real_folder(data_dir / folder)) return ok_status();
  VARNELL_ASSIGN_OR_RETURN(auto entries, list_folder(data_dir / folder));
  for (const auto& entry : entries) {
    if (entry.kind != EntryKind::kFile) continue;
    if (entry.name.size() < 5 || !entry.name.ends_with(".json")) continue;
    if (auto added = add_export_file(inventory, data_dir, folder + "/" + entry.name); !added)
      return added;
  }
  return ok_status();
}

// Works in two passes: the listing yields candidate stems, then each stem is offered as a pair,
// ".json" before ".meta". A stem with only one of its two files adds nothing.
Status<> add_version_folder(Inventory& inventory, const std::filesystem::path& data_dir,
                            const std::string& folder) {
  if (!is_real_folder(data_dir / folder)) return ok_status();
  VARNELL_ASSIGN_OR_RETURN(auto entries, list_folder(data_dir / folder));
  // Both files of a pair yield the same stem, and the set keeps it once, so no pair is offered
  // twice. It also fixes the order, by text and not by number: "10" comes before "9".
  std::set<std::string> stems;
  for (const auto& entry : entries) {
    if (entry.kind != EntryKind::kFile) continue;
    const std::string_view name = entry.name;
    if (!name.ends_with(".json") && !name.ends_with(".meta")) continue;
    // Both endings are five characters long, so one subtraction serves either: "12.meta" has 7
    // characters and leaves "12".
    const auto stem = name.substr(0, name.size() - 5);
    if (is_version_stem(stem)) stems.emplace(stem);
  }
  for (const auto& stem : stems) {
    const std::string json = folder + "/" + stem + ".json";
    const std::string meta = folder + "/" + stem + ".meta";
    if (!is_file_following_links(data_dir / json) || !is_file_following_links(data_dir / meta))
      continue;
    if (auto added = add_export_file(inventory, data_dir, json); !added) return added;
    if (auto added = add_export_file(inventory, data_dir, meta); !added) return added;
  }
  return ok_status();
}

bool has_recording_extension(std::string_view name) {
  constexpr std::string_view kExtension = ".gt7rec";
  // A name that is only ".gt7rec" has no extension.
  return name.size() > kExtension.size() && name.ends_with(kExtension);
}

}  // namespace

// Walks the tree with a stack of folder names instead of recursion, so the folder found last is
// entered first. The names stay relative to the data directory because they are also the names
// offered for the archive.
Status<> collect_recordings(Inventory& inventory, const std::filesystem::path& data_dir) {
  std::vector<std::string> pending{"recordings"};  // names relative to the data directory
  if (!is_real_folder(data_dir / pending.front())) return ok_status();
  while (!pending.empty()) {
    // Moved out into its own string before the pop, since the push_back below may reallocate the
    // vector and a reference to its last element would not survive.
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    VARNELL_ASSIGN_OR_RETURN(auto entries, list_folder(data_dir / folder));
    for (const auto& entry : entries) {
      const std::string name = folder + "/" + entry.name;
      // Tested before the other kinds, so a link named like a recording is not offered and the
      // walk cannot circle back through a linked folder.
      if (entry.kind == EntryKind::kLink) continue;
      if (entry.kind == EntryKind::kFolder) {
        pending.push_back(name);
      } else if (has_recording_extension(entry.name)) {
        if (auto added = add_export_file(inventory, data_dir, name); !added) return added;
      }
    }
  }
  return ok_status();
}

Result<Inventory> collect_app_data_files(const std::filesystem::path& data_dir,
                                         bool include_recordings) {
  Inventory inventory;
  auto offer = [&](const std::string& name) { return add_export_file(inventory, data_dir, name); };
  std::vector<std::string> fixed{"settings.json", "training.json"};
  for (int copy = 1; copy <= 5; ++copy) fixed.push_back("settings.bak" + std::to_string(copy));
  for (const auto& name : fixed)
    if (auto added = offer(name); !added) return fail(std::move(added).error());

  for (std::size_t i = 0; i < model::kGameIdTexts.size(); ++i) {
    const std::string id(model::kGameIdTexts[i]);
    // The game at index 0 uses the plain names, such as "dashboard.json" and "tracks"; the others
    // add "-" and their id. Reordering kGameIdTexts would therefore change which game these files
    // are collected for.
    const std::string suffix = i == 0 ? "" : "-" + id;
    if (auto added = offer("dashboard" + suffix + ".json"); !added)
      return fail(std::move(added).error());
    for (int copy = 1; copy <= 5; ++copy)
      if (auto added = offer("dashboard" + suffix + ".bak" + std::to_string(copy)); !added)
        return fail(std::move(added).error());
    if (auto added = add_track_folder(inventory, data_dir, "tracks" + suffix); !added)
      return fail(std::move(added).error());
    if (auto added = add_version_folder(inventory, data_dir, "versions" + suffix); !added)
      return fail(std::move(added).error());
    // Uses the bare id and not the suffix, so the pack of the first game carries its id too,
    // unlike its dashboard and folders.
    if (auto added = offer("track-packs/" + id + ".json.gz"); !added)
      return fail(std::move(added).error());
  }
  if (auto added = offer("track-packs/world.json.gz"); !added)
    return fail(std::move(added).error());
  if (include_recordings)
    if (auto added = collect_recordings(inventory, data_dir); !added)
      return fail(std::move(added).error());
  return inventory;
}

}  // namespace varnell_core::backup::exporter
