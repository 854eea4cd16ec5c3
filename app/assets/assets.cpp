/*
 * Finds files in the asset table by binary search and unpacks them with brotli. A lookup runs from
 * find_asset, which gives a pointer into the table or null, to decompress_asset, which checks the
 * entry against the blob before decoding; a failure in either gives an empty optional. No state is
 * kept between calls.
 */
#include "app/assets/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace varnell_app::assets {

namespace generated {
// Defined by the packer's output (asset_table.cpp in the build folder).
extern const AssetEntry kEntries[];
extern const std::size_t kEntryCount;
extern const std::uint8_t* const kBlobBegin;
extern const std::uint8_t* const kBlobEnd;
}  // namespace generated

AssetTable embedded_assets() {
  return {std::span<const AssetEntry>(generated::kEntries, generated::kEntryCount),
          std::span<const std::uint8_t>(generated::kBlobBegin, generated::kBlobEnd)};
}

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  // Every key begins with "/", so keys sort as their rest does.
  const std::string_view rest = path.starts_with('/') ? path.substr(1) : path;
  if (rest.empty()) return nullptr;
  // The comparison skips the first byte of each key, so "/a.js" and "a.js" both search for "a.js".
  // A table out of byte order would make the search miss entries.
  const auto it = std::lower_bound(table.entries.begin(), table.entries.end(), rest,
                                   [](const AssetEntry& entry, std::string_view wanted) {
                                     return entry.key.substr(1) < wanted;
                                   });
  if (it == table.entries.end() || it->key.substr(1) != rest) return nullptr;
  return &*it;
}

std::optional<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry) {
  // Subtracting after the first test cannot wrap, while a 32-bit sum could: offset 4294967290 plus
  // 10 bytes would come to 4.
  if (entry.offset > table.blob.size() || entry.storedBytes > table.blob.size() - entry.offset)
    return std::nullopt;
  std::string out(entry.rawBytes, '\0');
  // An empty file still decodes into a buffer of one byte: the decoder wants somewhere to write.
  char spare = 0;
  std::size_t size = out.empty() ? 1 : out.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(entry.storedBytes, table.blob.data() + entry.offset, &size,
                              reinterpret_cast<std::uint8_t*>(out.empty() ? &spare : out.data()));
  // size went in as the room available and comes back as the bytes written, so a stream shorter
  // than rawBytes is caught here.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.rawBytes) return std::nullopt;
  return out;
}

std::optional<Asset> lookup_in(const AssetTable& table, std::string_view path) {
  const AssetEntry* entry = find_asset(table, path);
  if (!entry) return std::nullopt;
  auto bytes = decompress_asset(table, *entry);
  if (!bytes) return std::nullopt;
  return Asset{std::move(*bytes), mime_text(entry->mime)};
}

std::optional<Asset> lookup(std::string_view path) { return lookup_in(embedded_assets(), path); }

}  // namespace varnell_app::assets
