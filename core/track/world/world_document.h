#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"

// The world-tracks document: real-world circuits in a flat metric frame of their own (compact
// JSON inside gzip), its reader and writer. Plain data copied by value; the functions here
// are pure and safe on any thread.
namespace varnell_core::track::world {

inline constexpr std::string_view kWorldTracksFormat = "orvane-world-tracks";
inline constexpr std::uint32_t kWorldTracksVersion = 1;
// Cap on the compressed bytes read and on the inflated JSON of any world document (built in,
// stored or from a backup), so that a small file cannot claim unbounded memory (64 MiB).
inline constexpr std::size_t kMaxWorldDocumentBytes = 64u << 20;

struct WorldPoint {
  float x = 0;  // m, the circuit's own plane
  float y = 0;
  friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

// One circuit. Field order is the document's key order.
struct WorldTrack {
  std::string id;    // "rcd:" and the racetrack database key
  std::string name;  // display name
  bool closed = false;
  std::vector<WorldPoint> center;
  // Track width (m) to each side of the centre point of the same index; consumers use the
  // first min(centre, width) values.
  std::vector<float> left;
  std::vector<float> right;
  friend bool operator==(const WorldTrack&, const WorldTrack&) = default;
};

struct WorldPack {
  std::string format{kWorldTracksFormat};
  std::uint32_t version = kWorldTracksVersion;
  std::string built;  // stamp, stored as given and compared with nothing
  std::vector<WorldTrack> tracks;
  friend bool operator==(const WorldPack&, const WorldPack&) = default;
};

// The format and version this program reads ("orvane-world-tracks", 1). The decoder does
// not check them; loaders and the backup reader do.
bool supported_world_pack(const WorldPack& pack);

// Reads one document from JSON text (an object or an array of its values in key order;
// tracks likewise). Every key is required, a key given twice is an error, other keys are
// ignored, only white space may follow; a coordinate or width beyond the 32-bit float range
// is a reader's error. Format and version are not looked at. The reader's fault as it is.
Result<WorldPack, json::Error> world_pack_from_json(std::string_view json_text);

// world_pack_from_json with the loaders' texts: "invalid world tracks: " and the reader's
// text, or "document is too large" above kMaxWorldDocumentBytes.
Result<WorldPack> decode_world_pack(std::string_view json_text);

// Inflates a gzip stream and decodes it; refused when the stream or the JSON inside is
// larger than kMaxWorldDocumentBytes. A gzip fault is its own text.
Result<WorldPack> decode_world_pack_gz(std::span<const std::uint8_t> stream);

// Compact JSON in key order, 32-bit numbers in their shortest text, non-finite as null.
std::string encode_world_pack_json(const WorldPack& pack);
// That text as gzip at level 9 with no file name and modification time 0; equal documents
// give equal bytes. Fails with "document is too large" when the text passes
// kMaxWorldDocumentBytes (the decoder would refuse it), or when zlib cannot allocate.
Result<std::vector<std::uint8_t>> encode_world_pack_gz(const WorldPack& pack);

}  // namespace varnell_core::track::world
