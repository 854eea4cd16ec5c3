#pragma once

// The embedded asset table: every file of the build's web-assets folder (the web interface
// and the voice clips), each one complete brotli stream, in one read-only blob linked into
// the executable, with a constant index sorted by key. Nothing is read from disk and nothing
// happens at start-up; a lookup decompresses one entry. Any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/assets/mime.h"

namespace varnell_app::assets {

// One asset. Field names follow the `assets list` JSON form.
struct AssetEntry {
  std::string_view key;       // "/" + the file's path below web-assets, UTF-8
  std::uint32_t offset;       // of its stream in the blob
  std::uint32_t storedBytes;  // the brotli stream
  std::uint32_t rawBytes;     // the file
  Mime mime;
};

// Entries in byte order of their keys, and the blob their offsets point into.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::uint8_t> blob;
};

struct Asset {
  std::string bytes;  // decompressed: the file as it was packed
  std::string_view mime;
};

// The table built into this executable.
AssetTable embedded_assets();

// The entry whose key is `path` exactly, or "/" + `path`; nullptr for anything else ("",
// "/", a query). Binary search, no decompression.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The entry's bytes, or none when its stream does not decode to exactly rawBytes bytes.
std::optional<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry);

// find_asset, then decompress_asset, with the entry's MIME type.
std::optional<Asset> lookup_in(const AssetTable& table, std::string_view path);
// The same in the embedded table.
std::optional<Asset> lookup(std::string_view path);

}  // namespace varnell_app::assets
