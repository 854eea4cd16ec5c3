#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/archive/manifest.h"
#include "backup/zip/zip_writer.h"
#include "codec/sha256.h"
#include "util/uuid.h"

// Backup archives written entry by entry with ZipWriter, as the export writes them, from a
// manifest that a test may change before it is written.
namespace varnell_test::validation {

namespace archive = varnell_core::backup::archive;

struct File {
  std::string name;
  std::string content;
};

// The manifest an export would write for `files`.
inline archive::BackupManifest manifest_for(const std::vector<File>& files) {
  archive::BackupManifest manifest;
  manifest.format = "varnell-backup";
  manifest.version = 1;
  manifest.id = varnell_core::util::new_uuid_v4();
  manifest.createdMs = 1'700'000'000'000;
  manifest.appVersion = "1.0.0";
  manifest.schemaVersion = 9;
  for (const File& file : files)
    manifest.files.push_back(
        {file.name, file.content.size(), varnell_core::codec::sha256_hex(file.content)});
  return manifest;
}

// A ZIP of exactly these entries, in this order.
inline void write_zip(const std::filesystem::path& path, const std::vector<File>& entries) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  auto writer = varnell_core::backup::zip::ZipWriter::open(fd);
  if (!writer) throw std::runtime_error(writer.error());
  for (const File& entry : entries) {
    if (!(*writer)->begin_entry(entry.name)) throw std::runtime_error("begin_entry");
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(entry.content.data()), entry.content.size());
    if (!(*writer)->write(bytes)) throw std::runtime_error("write");
  }
  if (!(*writer)->finish()) throw std::runtime_error("finish");
  ::close(fd);
}

// "manifest.json" (from `files`, then `change`) followed by the files.
inline void write_backup(const std::filesystem::path& path, const std::vector<File>& files,
                         const std::function<void(archive::BackupManifest&)>& change = {}) {
  archive::BackupManifest manifest = manifest_for(files);
  if (change) change(manifest);
  std::vector<File> entries{{"manifest.json", archive::write_manifest_json(manifest)}};
  entries.insert(entries.end(), files.begin(), files.end());
  write_zip(path, entries);
}

// The number of descriptors this process has open.
inline std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

}  // namespace varnell_test::validation
