/*
 * Converts world-tracks documents between gzip bytes, JSON text and WorldPack values. Reading runs
 * from decode_world_pack_gz through decode_world_pack and world_pack_from_json to read_pack, which
 * has each circuit read by read_track; the encoders go the other way through write_track. Both
 * gzip directions pass the same size cap. Readers take values by position, so the field tables,
 * the indices in the lambdas and the keys written must change together. No state is kept between
 * calls.
 */
#include "track/world/world_document.h"

#include <array>
#include <cmath>

#include "codec/gzip.h"
#include "json/json.h"
#include "json/reader_helpers.h"

namespace varnell_core::track::world {
namespace {

constexpr int kGzipLevel = 9;
constexpr std::string_view kTooLarge = "document is too large";

constexpr std::array<std::string_view, 4> kPackFields = {"format", "version", "built", "tracks"};
// read_track takes these by index. Swapping "left" and "right" here alone would exchange the
// widths of object records without an error, as both are number arrays, while array records would
// still read as before.
constexpr std::array<std::string_view, 6> kTrackFields = {"id",     "name", "closed",
                                                          "center", "left", "right"};

WorldPoint read_point(const json::Node& node) {
  const auto& xy = json::as_tuple(node, 2, "a tuple of size 2");
  return {json::as_finite_f32(xy[0]), json::as_finite_f32(xy[1])};
}

std::vector<float> read_widths(const json::Node& node) {
  return json::as_array(node, json::as_finite_f32);
}

// A record is an object with every key, or an array of exactly its values in key order.
// `read` gets one value node per key, in key order.
template <std::size_t N, class F>
auto read_record(const json::Node& node, const std::array<std::string_view, N>& keys,
                 std::string_view expected, F&& read) {
  // These point into the tree of `node`, so `read` has to copy out whatever it keeps.
  std::array<const json::Node*, N> values{};
  if (node.is_array()) {
    const auto& items = json::as_tuple(node, N, expected);
    for (std::size_t i = 0; i < N; ++i) values[i] = &items[i];
  } else {
    const json::Fields f(node, keys, expected);
    for (std::size_t i = 0; i < N; ++i) values[i] = &f.required(keys[i]);
  }
  return read(values);
}

WorldTrack read_track(const json::Node& node) {
  return read_record(node, kTrackFields, "struct WorldTrack", [](const auto& v) {
    WorldTrack t;
    t.id = json::as_string(*v[0]);
    t.name = json::as_string(*v[1]);
    t.closed = json::as_bool(*v[2]);
    t.center = json::as_array(*v[3], read_point);
    t.left = read_widths(*v[4]);
    t.right = read_widths(*v[5]);
    return t;
  });
}

WorldPack read_pack(const json::Node& node) {
  return read_record(node, kPackFields, "struct WorldPack", [](const auto& v) {
    WorldPack p;
    p.format = json::as_string(*v[0]);
    p.version = json::as_u32(*v[1]);
    p.built = json::as_string(*v[2]);
    p.tracks = json::as_array(*v[3], read_track);
    return p;
  });
}

void write_track(json::Writer& w, const WorldTrack& t) {
  w.begin_object();
  w.key("id").string(t.id);
  w.key("name").string(t.name);
  w.key("closed").boolean(t.closed);
  w.key("center").begin_array();
  // A point is a bare pair without keys, the form read_point takes: x = 12.5, y = -3 becomes an
  // array of those two numbers in that order.
  for (const auto& p : t.center) w.begin_array().f32(p.x).f32(p.y).end_array();
  w.end_array();
  w.key("left").array(t.left, &json::Writer::f32);
  w.key("right").array(t.right, &json::Writer::f32);
  w.end_object();
}

}  // namespace

// Both parts must match: the right format with version 2 decodes without an error but gives false
// here.
bool supported_world_pack(const WorldPack& pack) {
  return pack.format == kWorldTracksFormat && pack.version == kWorldTracksVersion;
}

Result<WorldPack, json::Error> world_pack_from_json(std::string_view json_text) {
  return json::read_text(json_text, read_pack);
}

Result<WorldPack> decode_world_pack(std::string_view json_text) {
  // Checked before parsing, so an over-large text never gets a node tree built for it. Exactly
  // kMaxWorldDocumentBytes still passes.
  if (json_text.size() > kMaxWorldDocumentBytes) return fail(std::string(kTooLarge));
  auto pack = world_pack_from_json(json_text);
  if (!pack) return fail("invalid world tracks: " + json::json_error_text(pack.error()));
  return std::move(pack).value();
}

Result<WorldPack> decode_world_pack_gz(std::span<const std::uint8_t> stream) {
  VARNELL_ASSIGN_OR_RETURN(auto bytes,
                           codec::gzip_inflate_document(stream, kMaxWorldDocumentBytes, kTooLarge));
  // The text is only a view of `bytes`, which stays alive until the decoded pack is returned.
  return decode_world_pack({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string encode_world_pack_json(const WorldPack& pack) {
  json::Writer w;
  w.begin_object();
  w.key("format").string(pack.format);
  w.key("version").uinteger(pack.version);
  w.key("built").string(pack.built);
  w.key("tracks").array(pack.tracks, write_track);
  w.end_object();
  return w.take();
}

Result<std::vector<std::uint8_t>> encode_world_pack_gz(const WorldPack& pack) {
  return codec::gzip_compress_document(encode_world_pack_json(pack), kMaxWorldDocumentBytes,
                                       kTooLarge, kGzipLevel);
}

}  // namespace varnell_core::track::world
