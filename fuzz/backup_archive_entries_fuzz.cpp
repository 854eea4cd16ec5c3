// The input as a backup's content: split at "\n#\n" into a manifest and up to eight entries,
// each named by its first byte from a table of allow-listed names of every content class
// (gzip-wrapped when that byte's high bit is set), zipped with ZipWriter as the export does
// and opened with open_backup_archive. With the control byte's bit 0 set the manifest is
// the first part as given; otherwise one that lists every entry with its true size and
// digest, so that the inventory passes and the content checks see the fuzzed documents.
// Every failure must be a text; a success lists exactly the entries written.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive/manifest.h"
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
  {
    auto opened = varnell_core::backup::validation::open_backup_archive("/proc/self/fd/" +
                                                                        std::to_string(fd));
    if (!opened) {
      if (opened.error().empty()) std::abort();
    } else if (opened->entries.size() != entries.size()) {
      std::abort();
    }
  }
  ::close(fd);
  return 0;
}
