// The input as a backup's content: split at "\n#\n" into a manifest and up to eight entries,
// each named by its first byte from a table of allow-listed names of every content class
// (gzip-wrapped when that byte's high bit is set), zipped with ZipWriter as the export does
// and opened with open_backup_archive. With the control byte's bit 0 set the manifest is
// the first part as given; otherwise one that lists every entry with its true size and
// digest, so that the inventory passes and the content checks see the fuzzed documents.
// Every failure must be a text; a success lists exactly the entries written. An archive
// that opens is then restored twice into a fresh data directory on tmpfs (a listed archive
// without a database gets an empty one, so that restores get past the staging): the second
// restore adds no file, and nothing appears beside the data directory or stays in the
// temporary folder.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "backup/archive/manifest.h"
#include "backup/exporter/snapshot.h"
#include "backup/exporter/temp_file.h"
#include "backup/restore/restore_archive.h"
#include "backup/validation/open_archive.h"
#include "backup/zip/zip_writer.h"
#include "codec/gzip.h"
#include "codec/sha256.h"

namespace {

namespace archive = varnell_core::backup::archive;

constexpr std::array<std::string_view, 16> kNames = {
    "settings.json",
    "settings.bak2",
    "dashboard.json",
    "dashboard-f1.bak3",
    "training.json",
    "tracks/monza.json",
    "tracks-acc/spa.json",
    "versions/1700000000000.json",
    "versions-f1/1700000000000.meta",
    "track-packs/gt7.json.gz",
    "track-packs/world.json.gz",
    "track-packs/f1.json.gz",
    "track-packs/world.json",
    "gt7.db",
    "recordings/2024/a.gt7rec",
    "settings.bak6",
};
constexpr std::string_view kSeparator = "\n#\n";
constexpr std::size_t kMaxEntries = 8;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(kSeparator);
    if (at == std::string_view::npos || parts.size() == kMaxEntries) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(text);
  return parts;
}

struct Entry {
  std::string name;
  std::string content;
};

namespace fs = std::filesystem;

void remove_work_folder();

// A folder on tmpfs for this process, holding "profile" (the data directory) and "tmp" (the
// temporary folder) while an input runs; removed when the runs end.
const fs::path& work_folder() {
  static const fs::path folder = [] {
    char name[] = "/dev/shm/varnell-fuzz-restore-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    fs::create_directory(fs::path(name) / "tmp");
    ::setenv("TMPDIR", (fs::path(name) / "tmp").c_str(), 1);
    return fs::path(name);
  }();
  static const bool removed_at_exit = std::atexit(remove_work_folder) == 0;
  (void)removed_at_exit;
  return folder;
}

void remove_work_folder() {
  std::error_code ignored;
  fs::remove_all(work_folder(), ignored);
}

// An empty database of the current schema, made once.
const std::string& empty_database() {
  static const std::string bytes = [] {
    varnell_core::backup::exporter::Inventory inventory;
    const auto guard = varnell_core::backup::exporter::temp_database_path("backup-snapshot");
    if (!varnell_core::backup::exporter::empty_database(inventory, guard)) std::abort();
    std::string content;
    std::FILE* file = std::fopen(guard.path().c_str(), "rb");
    if (file == nullptr) std::abort();
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      content.append(buffer, got);
    std::fclose(file);
    return content;
  }();
  return bytes;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Two restores of the archive into a fresh profile.
void restore_twice(const std::string& archive_path) {
  namespace restore = varnell_core::backup::restore;
  const fs::path profile = work_folder() / "profile";
  fs::create_directory(profile);
  const restore::BackupOptions options{true, true};
  auto first = restore::restore_backup_archive(profile, archive_path, options);
  if (!first && first.error().empty()) std::abort();
  if (first) {
    auto second = restore::restore_backup_archive(profile, archive_path, options);
    if (!second || second->filesAdded != 0) std::abort();
  }
  if (names_in(work_folder()) != std::set<std::string>{"profile", "tmp"}) std::abort();
  if (!names_in(work_folder() / "tmp").empty()) std::abort();
  fs::remove_all(profile);
}

void write_archive(int fd, const std::string& manifest, const std::vector<Entry>& entries) {
  auto writer = varnell_core::backup::zip::ZipWriter::open(fd);
  if (!writer) std::abort();
  auto put = [&](std::string_view name, std::string_view content) {
    if (!(*writer)->begin_entry(name) || !(*writer)->write(bytes_of(content))) std::abort();
  };
  put("manifest.json", manifest);
  for (const Entry& entry : entries) put(entry.name, entry.content);
  if (!(*writer)->finish()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool raw_manifest = (data[0] & 1) != 0;
  const auto parts = split({reinterpret_cast<const char*>(data + 1), size - 1});
  std::vector<Entry> entries;
  std::set<std::string> names;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    const auto control = static_cast<std::uint8_t>(parts[i][0]);
    Entry entry{std::string(kNames[control % kNames.size()]), std::string(parts[i].substr(1))};
    if (!names.insert(entry.name).second) continue;
    if (control & 0x80) {
      auto packed = varnell_core::codec::gzip_compress(bytes_of(entry.content), 1);
      if (!packed) std::abort();
      entry.content.assign(packed->begin(), packed->end());
    }
    entries.push_back(std::move(entry));
  }
  std::string manifest(parts[0]);
  if (!raw_manifest && !names.count("gt7.db")) entries.push_back({"gt7.db", empty_database()});
  if (!raw_manifest) {
    archive::BackupManifest listed;
    listed.format = "varnell-backup";
    listed.version = 1;
    listed.id = "0e8b7f52-1c2d-4a3b-9c4d-5e6f7a8b9c0d";
    listed.schemaVersion = 9;
    for (const Entry& entry : entries)
      listed.files.push_back(
          {entry.name, entry.content.size(), varnell_core::codec::sha256_hex(entry.content)});
    manifest = archive::write_manifest_json(listed);
  }
  const int fd = ::memfd_create("fuzz-backup-entries", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  write_archive(fd, manifest, entries);
  const std::string archive_path = "/proc/self/fd/" + std::to_string(fd);
  bool opens = false;
  {
    auto opened = varnell_core::backup::validation::open_backup_archive(archive_path);
    if (!opened) {
      if (opened.error().empty()) std::abort();
    } else if (opened->entries.size() != entries.size()) {
      std::abort();
    } else {
      opens = true;
    }
  }
  if (opens) restore_twice(archive_path);
  ::close(fd);
  return 0;
}
