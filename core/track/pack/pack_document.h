#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The track pack document: a game's catalogue of known layouts as stored (compact JSON
// inside gzip), its reader, writer and merge. Plain data, copied by value; the pure
// functions here are safe on any thread.
namespace varnell_core::track::pack {

inline constexpr std::string_view kTrackPackFormat = "orvane-track-pack";
inline constexpr std::uint32_t kTrackPackVersion = 1;
// Cap on the compressed bytes read and on the inflated JSON of any pack document (built in,
// stored or from a backup), so that a small file cannot claim unbounded memory (64 MiB).
inline constexpr std::size_t kMaxTrackPackBytes = 64u << 20;

struct PackLabel {
  std::string name;
  float x = 0;  // m
  float z = 0;
  friend bool operator==(const PackLabel&, const PackLabel&) = default;
};

struct PackCenterPoint {
  float x = 0;  // m, game's horizontal plane
  float z = 0;
  friend bool operator==(const PackCenterPoint&, const PackCenterPoint&) = default;
};

// One layout. Offsets are signed lateral distances (m) along the centre line's unit normal,
// one per centre point; 0 means unknown. Field order is the document's key order.
struct PackTrack {
  std::string id;  // "gt7:" and the dataset's official id
  std::string name;
  std::string layout;
  std::optional<std::string> reverseOf;  // forward layout this one drives backwards
  bool closed = false;                   // a loop; the closing point is not repeated
  std::vector<PackCenterPoint> center;
  std::vector<float> left;
  std::vector<float> right;
  std::vector<float> runoffLeft;
  std::vector<float> runoffRight;
  std::vector<float> wallLeft;
  std::vector<float> wallRight;
  std::vector<PackLabel> labels;
  std::string updated;  // survey stamp, compared byte by byte
  friend bool operator==(const PackTrack&, const PackTrack&) = default;
};

struct TrackPack {
  std::string format{kTrackPackFormat};
  std::uint32_t version = kTrackPackVersion;
  std::string game;   // game id text
  std::string built;  // build stamp, compared byte by byte
  std::vector<PackTrack> tracks;
  friend bool operator==(const TrackPack&, const TrackPack&) = default;
};

// `left` is not empty and `left`, `center` and `right` have one length: the test of the
// merge rule, the refresh count and the loaded hasEdges flag.
bool has_edges(const PackTrack& track);

// Stamps (`built`, `updated`) are plain texts: a is later than b when it is greater byte by
// byte, a shorter prefix being smaller.
bool stamp_later(std::string_view a, std::string_view b);

// Geometry kept in packs and map answers: rounded to 0.1 m, halves away from zero, as a
// 32-bit float. The writer never rounds; builders and answers call this.
float round_to_decimetre(double metres);

// Reads one document from JSON text; only white space may follow it. Errors: "invalid
// track pack: " and the reader's text (parse faults, missing or mistyped keys, a key given
// twice, trailing text, "document is too large" above kMaxTrackPackBytes), or "unsupported
// track pack" for another format or version. Nothing else is checked, except that every
// coordinate and offset is finite as a 32-bit float (one beyond that range is a reader's error).
Result<TrackPack> decode_track_pack(std::string_view json_text);

// Inflates a gzip stream (at most kMaxTrackPackBytes in and out) and decodes it. A gzip
// fault is its own text.
Result<TrackPack> decode_track_pack_gz(std::span<const std::uint8_t> stream);

// Compact JSON in key order with shortest 32-bit float texts (optional lists, labels and
// `updated` only when not empty), gzip at level 9 with no name and modification time 0.
// Equal documents give equal bytes. Errors: "invalid track pack: document is too large"
// when the JSON text passes kMaxTrackPackBytes (the decoder would refuse it), or the gzip
// fault's text.
Result<std::vector<std::uint8_t>> encode_track_pack_gz(const TrackPack& pack);
// The compact JSON text alone.
std::string encode_track_pack_json(const TrackPack& pack);

// The base with the overlay's layouts merged in: a layout with edges replaces the first
// base layout of its id when that one has no edges or an earlier `updated`; a layout with
// a new id is appended; anything else is dropped. `built` becomes the overlay's when it is
// later. Format, version and game stay the base's.
TrackPack merge_track_packs(TrackPack base, TrackPack overlay);

namespace detail {
// decode_track_pack_gz with another cap on the stream and its inflated size (tests).
Result<TrackPack> decode_track_pack_gz(std::span<const std::uint8_t> stream, std::size_t cap);
}  // namespace detail

}  // namespace varnell_core::track::pack
