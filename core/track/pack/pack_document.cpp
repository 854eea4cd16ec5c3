/*
 * Converts packs between gzip bytes, JSON text and plain structs, and merges two of them. Reading
 * inflates the stream, parses it field by field and then tests format and version; writing builds
 * the text and compresses it. The key lists, the readers and the writers describe one document
 * shape and have to change together. Nothing here keeps state between calls.
 */
#include "track/pack/pack_document.h"

#include <array>
#include <cmath>

#include "codec/gzip.h"
#include "json/json.h"
#include "json/reader_helpers.h"

namespace varnell_core::track::pack {
namespace {

constexpr int kGzipLevel = 9;
constexpr std::string_view kInvalidPrefix = "invalid track pack: ";
constexpr std::string_view kTooLarge = "document is too large";

constexpr std::array<std::string_view, 5> kPackFields = {"format", "version", "game", "built",
                                                         "tracks"};
// A new key needs a larger count here, a read in read_track and a write in write_track; left out
// of the last, it would vanish when a merged pack is saved.
constexpr std::array<std::string_view, 14> kTrackFields = {
    "id",    "name",       "layout",      "reverseOf", "closed",    "center", "left",
    "right", "runoffLeft", "runoffRight", "wallLeft",  "wallRight", "labels", "updated"};
constexpr std::array<std::string_view, 3> kLabelFields = {"name", "x", "z"};

std::vector<float> read_offsets(const json::Node& node) {
  return json::as_array(node, json::as_finite_f32);
}

// A centre point is stored as a bare pair: [12.5, -3] gives x 12.5 and z -3, the order write_track
// emits.
PackCenterPoint read_center_point(const json::Node& node) {
  const auto& xz = json::as_tuple(node, 2, "a tuple of size 2");
  return {json::as_finite_f32(xz[0]), json::as_finite_f32(xz[1])};
}

PackLabel read_label(const json::Node& node) {
  const json::Fields f(node, kLabelFields, "struct PackLabel");
  return {f.require("name", json::as_string), f.require("x", json::as_finite_f32),
          f.require("z", json::as_finite_f32)};
}

PackTrack read_track(const json::Node& node) {
  const json::Fields f(node, kTrackFields, "struct PackTrack");
  // An absent profile becomes an empty vector, the same state write_offsets leaves out, so absence
  // survives a read and a write.
  const auto offsets = [&](std::string_view key) {
    return f.or_default(key, read_offsets, std::vector<float>());
  };
  PackTrack t;
  t.id = f.require("id", json::as_string);
  t.name = f.require("name", json::as_string);
  t.layout = f.or_default("layout", json::as_string, std::string());
  t.reverseOf = f.optional("reverseOf", json::as_string);
  t.closed = f.or_default("closed", json::as_bool, false);
  t.center = f.or_default(
      "center", [](const json::Node& n) { return json::as_array(n, read_center_point); },
      std::vector<PackCenterPoint>());
  t.left = offsets("left");
  t.right = offsets("right");
  t.runoffLeft = offsets("runoffLeft");
  t.runoffRight = offsets("runoffRight");
  t.wallLeft = offsets("wallLeft");
  t.wallRight = offsets("wallRight");
  t.labels = f.or_default(
      "labels", [](const json::Node& n) { return json::as_array(n, read_label); },
      std::vector<PackLabel>());
  t.updated = f.or_default("updated", json::as_string, std::string());
  return t;
}

TrackPack read_pack(const json::Node& node) {
  const json::Fields f(node, kPackFields, "struct TrackPack");
  TrackPack p;
  p.format = f.require("format", json::as_string);
  p.version = f.require("version", json::as_u32);
  p.game = f.require("game", json::as_string);
  p.built = f.or_default("built", json::as_string, std::string());
  p.tracks = f.or_default(
      "tracks", [](const json::Node& n) { return json::as_array(n, read_track); },
      std::vector<PackTrack>());
  return p;
}

void write_offsets(json::Writer& w, std::string_view key, const std::vector<float>& values) {
  if (values.empty()) return;
  w.key(key).array(values, &json::Writer::f32);
}

void write_track(json::Writer& w, const PackTrack& t) {
  w.begin_object();
  w.key("id").string(t.id);
  w.key("name").string(t.name);
  w.key("layout").string(t.layout);
  // Presence alone matters: build_pack_geometry treats any set value as a reversal, so an unset
  // one gets no key at all.
  if (t.reverseOf) w.key("reverseOf").string(*t.reverseOf);
  w.key("closed").boolean(t.closed);
  w.key("center").begin_array();
  for (const auto& p : t.center) w.begin_array().f32(p.x).f32(p.z).end_array();
  w.end_array();
  write_offsets(w, "left", t.left);
  write_offsets(w, "right", t.right);
  write_offsets(w, "runoffLeft", t.runoffLeft);
  write_offsets(w, "runoffRight", t.runoffRight);
  write_offsets(w, "wallLeft", t.wallLeft);
  write_offsets(w, "wallRight", t.wallRight);
  if (!t.labels.empty()) {
    w.key("labels").begin_array();
    for (const auto& label : t.labels) {
      w.begin_object();
      w.key("name").string(label.name);
      w.key("x").f32(label.x);
      w.key("z").f32(label.z);
      w.end_object();
    }
    w.end_array();
  }
  if (!t.updated.empty()) w.key("updated").string(t.updated);
  w.end_object();
}

std::string invalid(std::string_view why) { return std::string(kInvalidPrefix) + std::string(why); }

}  // namespace

// The emptiness test matters for a layout without centre points: three empty lists agree in
// length, 0, yet hold no edges.
bool has_edges(const PackTrack& track) {
  return !track.left.empty() && track.left.size() == track.center.size() &&
         track.right.size() == track.center.size();
}

// Stamps have to share one fixed-width form to sort by time: as bytes, "9" is later than "10". An
// empty stamp is earlier than any non-empty one.
bool stamp_later(std::string_view a, std::string_view b) { return a > b; }

float round_to_decimetre(double metres) {
  return static_cast<float>(std::round(metres * 10.0) / 10.0);
}

Result<TrackPack> decode_track_pack(std::string_view json_text) {
  if (json_text.size() > kMaxTrackPackBytes) return fail(invalid(kTooLarge));
  auto pack = json::read_text(json_text, read_pack);
  if (!pack) return fail(invalid(json::json_error_text(pack.error())));
  // Runs after the full parse, so a document of another version that also breaks the expected
  // shape reports the reader's fault instead.
  if (pack->format != kTrackPackFormat || pack->version != kTrackPackVersion)
    return fail("unsupported track pack");
  return std::move(pack).value();
}

Result<TrackPack> decode_track_pack_gz(std::span<const std::uint8_t> stream) {
  return detail::decode_track_pack_gz(stream, kMaxTrackPackBytes);
}

// A cap above kMaxTrackPackBytes does not admit larger documents, because decode_track_pack tests
// the inflated text against that constant again.
Result<TrackPack> detail::decode_track_pack_gz(std::span<const std::uint8_t> stream,
                                               std::size_t cap) {
  VARNELL_ASSIGN_OR_RETURN(auto bytes,
                           codec::gzip_inflate_document(stream, cap, invalid(kTooLarge)));
  // The text is a view of `bytes`, not a copy; it need only last for the call, since the pack owns
  // its strings and lists.
  return decode_track_pack({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string encode_track_pack_json(const TrackPack& pack) {
  json::Writer w;
  w.begin_object();
  w.key("format").string(pack.format);
  w.key("version").uinteger(pack.version);
  w.key("game").string(pack.game);
  w.key("built").string(pack.built);
  w.key("tracks").array(pack.tracks, write_track);
  w.end_object();
  return w.take();
}

Result<std::vector<std::uint8_t>> encode_track_pack_gz(const TrackPack& pack) {
  return codec::gzip_compress_document(encode_track_pack_json(pack), kMaxTrackPackBytes,
                                       invalid(kTooLarge), kGzipLevel);
}

// Each incoming layout is looked up among the base's layouts, including those appended earlier in
// this loop, so an id given twice in the overlay meets its first copy on the second turn. A
// replacement keeps its place in the list; an unknown id goes to the end even without edges.
TrackPack merge_track_packs(TrackPack base, TrackPack overlay) {
  for (auto& incoming : overlay.tracks) {
    // Points into base.tracks for this turn only; the push_back that could move the list happens
    // only when it is null.
    PackTrack* existing = nullptr;
    for (auto& t : base.tracks) {
      if (t.id == incoming.id) {
        existing = &t;
        break;
      }
    }
    if (existing == nullptr) {
      base.tracks.push_back(std::move(incoming));
    } else if (has_edges(incoming) &&
               (!has_edges(*existing) || stamp_later(incoming.updated, existing->updated))) {
      *existing = std::move(incoming);
    }
  }
  if (stamp_later(overlay.built, base.built)) base.built = std::move(overlay.built);
  return base;
}

}  // namespace varnell_core::track::pack
