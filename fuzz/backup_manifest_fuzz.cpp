// Any bytes as an archive's "manifest.json": the reader refuses with a positioned fault or
// gives a manifest that writes and reads back equal; every listed path goes through the
// archive's one name gate, and a name it accepts is a plain relative path.
#include <cstdint>
#include <string_view>

#include "backup/archive/archive_names.h"
#include "backup/archive/manifest.h"

namespace archive = varnell_core::backup::archive;

namespace {

// No "..", "." or empty segment, no backslash, ':' or control character.
bool is_plain_relative_path(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto b = static_cast<unsigned char>(path[i]);
    if (b < 0x20 || b == 0x7F || path[i] == '\\' || path[i] == ':') return false;
    if (b == 0xC2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(path[i + 1]) <= 0x9F)
      return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto manifest = archive::read_backup_manifest(bytes);
  if (!manifest) {
    if (manifest.error().message.empty() || manifest.error().line == 0) __builtin_trap();
    return 0;
  }
  const std::string written = archive::write_manifest_json(*manifest);
  auto again = archive::read_backup_manifest(written);
  if (!again || !(*again == *manifest)) __builtin_trap();
  if (archive::write_manifest_json(*again) != written) __builtin_trap();
  for (const archive::BackupEntry& entry : manifest->files) {
    const auto checked = archive::check_backup_path(entry.path);
    if (checked && !is_plain_relative_path(entry.path)) __builtin_trap();
    if (!checked && checked.error().empty()) __builtin_trap();
  }
  return 0;
}
