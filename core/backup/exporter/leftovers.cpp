/*
 * Finds abandoned temporary files and folders by the shape of their names and their age, then
 * deletes them. The small builders at the end describe the name shapes; a caller passes them to
 * remove_stale_leftovers, which lists one folder, tests each name with matches and deletes only
 * after the listing is closed.
 */
#include "backup/exporter/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace varnell_core::backup::exporter {

namespace {

constexpr std::size_t kUuidLength = 36;

bool matches(std::string_view name, const LeftoverForm& form) {
  if (form.open_middle) {
    const std::size_t fixed =
        form.prefix.size() + form.middle_end.size() + kUuidLength + form.suffix.size();
    // Equality is refused too, which keeps the middle non-empty: with prefix ".", middle end "."
    // and suffix ".tmp" the fixed parts take 1 + 1 + 36 + 4 = 42 characters, so a name needs at
    // least 43. It also means the parts cannot overlap.
    if (name.size() <= fixed || !name.starts_with(form.prefix) || !name.ends_with(form.suffix))
      return false;
    const std::string_view uuid_and_before = name.substr(0, name.size() - form.suffix.size());
    // Located by counting back from the end, so the free middle may itself hold dots or hyphens.
    const std::string_view uuid = uuid_and_before.substr(uuid_and_before.size() - kUuidLength);
    const std::string_view before = uuid_and_before.substr(0, uuid_and_before.size() - kUuidLength);
    return before.ends_with(form.middle_end) && is_lower_uuid(uuid);
  }
  if (name.size() != form.prefix.size() + kUuidLength + form.suffix.size()) return false;
  if (!name.starts_with(form.prefix) || !name.ends_with(form.suffix)) return false;
  return is_lower_uuid(name.substr(form.prefix.size(), kUuidLength));
}

std::chrono::system_clock::time_point modified(const struct stat& info) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace

bool is_lower_uuid(std::string_view text) {
  if (text.size() != kUuidLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

void remove_stale_leftovers(const std::filesystem::path& folder,
                            std::span<const LeftoverForm> forms,
                            std::chrono::system_clock::time_point now) {
  // An empty path means the current directory, which opendir would not accept as "". The later
  // folder / name then yields the bare name, in the same place.
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  // Names are copied because the next readdir may overwrite d_name, and deletion waits so that the
  // folder does not change while it is being read.
  std::vector<std::pair<std::string, bool>> stale;  // name, is a folder
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    for (const auto& form : forms) {
      if (!matches(name, form)) continue;
      struct stat info {};
      if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) break;
      const bool is_folder = S_ISDIR(info.st_mode);
      // Goes on to the next form, since a later one may match the same name and allow folders.
      if (is_folder && !form.folder) continue;
      // An entry exactly 3,600 seconds old stays, as does one whose time lies in the future,
      // because its age is negative.
      if (now - modified(info) > kLeftoverAge) stale.emplace_back(std::string(name), is_folder);
      break;
    }
  }
  ::closedir(listing);
  for (const auto& [name, is_folder] : stale) {
    const auto path = folder / name;
    if (is_folder) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);  // removes links inside, never follows them
    } else {
      ::unlink(path.c_str());
    }
  }
}

void remove_stale_leftovers(const std::filesystem::path& folder,
                            std::span<const LeftoverForm> forms) {
  remove_stale_leftovers(folder, forms, std::chrono::system_clock::now());
}

std::vector<LeftoverForm> temp_database_forms() {
  std::vector<LeftoverForm> forms;
  // Two purposes times four endings give eight forms; the last three endings are those SQLite adds
  // to a database's name for its side files.
  for (const char* purpose : {"backup-snapshot", "restore-database"})
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      forms.push_back({"varnell-" + std::string(purpose) + "-", ".db" + std::string(suffix)});
  return forms;
}

LeftoverForm temp_archive_form(std::string_view destination_name) {
  return {"." + std::string(destination_name) + ".", ".tmp"};
}

// The flag permits folders but does not require one, so an old plain file of this name is removed
// as well.
LeftoverForm staging_folder_form() { return {"backup-", "", true}; }

}  // namespace varnell_core::backup::exporter
