/*
 * Turns a TrackRecord into JSON text and back, and checks a record's values. Reading runs from
 * json::read_text into read_track, which hands nested values to read_fingerprint and read_point;
 * writing walks the same fields in the same order. Parsing and checking are separate steps:
 * track_from_json does not call validate_track, so a caller that needs the limits applies it to
 * the parsed record. A new field belongs in the name table, the reader and the writer together.
 */
#include "track/geometry/track_record.h"

#include <array>
#include <cmath>

#include "json/json.h"
#include "util/words.h"

namespace varnell_core::track::geometry {
namespace {

constexpr std::array<std::string_view, 15> kTrackFields = {
    "schemaVersion", "id",        "name",        "layout",      "created",
    "sampleCount",   "lengthM",   "fingerprint", "points",      "sectors",
    "source",        "catalogId", "surface",     "surfaceLaps", "gameTrack"};
constexpr std::array<std::string_view, 4> kFingerprintFields = {"lengthM", "widthM", "heightM",
                                                                "start"};

Point read_point(const json::Node& node) {
  const auto& xz = json::as_tuple(node, 2, "a tuple of size 2");
  return {json::as_f64(xz[0]), json::as_f64(xz[1])};
}

Fingerprint read_fingerprint(const json::Node& node) {
  const json::Fields f(node, kFingerprintFields, "struct Fingerprint");
  Fingerprint fp;
  fp.lengthM = f.require("lengthM", json::as_f64);
  fp.widthM = f.require("widthM", json::as_f64);
  fp.heightM = f.require("heightM", json::as_f64);
  fp.start = f.require("start", read_point);
  return fp;
}

TrackRecord read_track(const json::Node& node) {
  const json::Fields f(node, kTrackFields, "struct TrackRecord");
  TrackRecord t;
  t.schemaVersion = f.require("schemaVersion", json::as_u32);
  t.id = f.require("id", json::as_string);
  t.name = f.require("name", json::as_string);
  t.layout = f.or_default("layout", json::as_string, std::string());
  t.created = f.require("created", json::as_i64);
  t.sampleCount = f.require("sampleCount", json::as_u64);
  t.lengthM = f.require("lengthM", json::as_f64);
  t.fingerprint = f.require("fingerprint", read_fingerprint);
  t.points = f.require("points", [](const json::Node& n) { return json::as_array(n, read_point); });
  t.sectors = f.or_default(
      "sectors", [](const json::Node& n) { return json::as_array(n, json::as_f64); },
      std::vector<double>());
  // A file without a source gets the same default as a freshly made TrackRecord.
  t.source = f.or_default("source", json::as_string, std::string(kTelemetrySource));
  t.catalogId = f.optional("catalogId", json::as_string);
  // The defaults here and for surfaceLaps and gameTrack mirror what track_to_json leaves out, so
  // an empty or zero value that vanished from the file comes back unchanged.
  t.surface = f.or_default("surface", json::as_string, std::string());
  t.surfaceLaps = f.or_default("surfaceLaps", json::as_u32, std::uint32_t{0});
  t.gameTrack = f.or_default("gameTrack", json::as_string, std::string());
  return t;
}

}  // namespace

// Emits a bare value, so the caller must have written a key or opened an array first.
void write_point(json::Writer& w, Point p) { w.begin_array().f64(p.x).f64(p.z).end_array(); }

Result<std::string, json::Error> track_to_json(const TrackRecord& t) {
  json::Writer w(/*pretty=*/true);
  w.begin_object();
  w.key("schemaVersion").uinteger(t.schemaVersion);
  w.key("id").string(t.id);
  w.key("name").string(t.name);
  w.key("layout").string(t.layout);
  w.key("created").integer(t.created);
  w.key("sampleCount").uinteger(t.sampleCount);
  w.key("lengthM").f64(t.lengthM);
  w.key("fingerprint").begin_object();
  w.key("lengthM").f64(t.fingerprint.lengthM);
  w.key("widthM").f64(t.fingerprint.widthM);
  w.key("heightM").f64(t.fingerprint.heightM);
  w.key("start");
  write_point(w, t.fingerprint.start);
  w.end_object();
  w.key("points").array(t.points, write_point);
  w.key("sectors").array(t.sectors, &json::Writer::f64);
  w.key("source").string(t.source);
  // Tested for presence, not content: a catalogId that is set but empty is still written and stays
  // distinct from no link.
  if (t.catalogId) w.key("catalogId").string(*t.catalogId);
  if (!t.surface.empty()) w.key("surface").string(t.surface);
  if (t.surfaceLaps != 0) w.key("surfaceLaps").uinteger(t.surfaceLaps);
  if (!t.gameTrack.empty()) w.key("gameTrack").string(t.gameTrack);
  w.end_object();
  return w.take();
}

Result<TrackRecord, json::Error> track_from_json(std::string_view bytes) {
  return json::read_text(bytes, read_track);
}

// Stops at the first failure, so the order of the checks decides which message a record with
// several problems gets.
Status<> validate_track(const TrackRecord& t) {
  if (t.schemaVersion != kTrackSchemaVersion)
    return fail("unsupported track schema " + std::to_string(t.schemaVersion));
  if (t.points.size() < kMinTrackPoints) return fail("track has too few points");
  for (Point p : t.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.z))
      return fail("track contains invalid coordinates");
  // The negated range also refuses NaN, which fails both comparisons; 0 and 1 themselves are
  // refused too.
  for (double s : t.sectors)
    if (!(s > 0 && s < 1)) return fail("sector boundaries must be between 0 and 1");
  // The limits are inclusive: 50,000 points and 32 sectors pass, 50,001 or 33 do not.
  if (t.points.size() > kMaxTrackPoints || t.sectors.size() > kMaxTrackSectors)
    return fail("track file is too large");
  // Infinity is greater than 0, so the finiteness test is needed beside the sign test.
  if (!std::isfinite(t.lengthM) || !(t.lengthM > 0)) return fail("invalid track length");
  if (t.surface.size() > kMaxSurfaceTextBytes) return fail("track file is too large");
  return ok_status();
}

// Trimming comes before cutting so that leading blanks do not use up the limit: "  Ridge" with
// max_chars 3 gives "Rid".
std::string clean_track_name(std::string_view text, std::size_t max_chars) {
  return cut_chars(util::trim_white_space(text), max_chars);
}

}  // namespace varnell_core::track::geometry
