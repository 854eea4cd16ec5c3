#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "track/geometry/track_line.h"
#include "util/unicode.h"

// One learned track as stored in its file, and the reader, writer and checks of that file.
// Plain data: whoever holds a record owns it, and records are copied, never shared.
namespace varnell_core::track::geometry {

inline constexpr std::uint32_t kTrackSchemaVersion = 1;
inline constexpr std::size_t kMinTrackPoints = 10;
inline constexpr std::size_t kMaxTrackPoints = 50'000;
inline constexpr std::size_t kMaxTrackSectors = 32;
inline constexpr std::size_t kMaxSurfaceTextBytes = 2'700'000;
// Files larger than this are refused before they are parsed (20 MiB).
inline constexpr std::size_t kMaxTrackFileBytes = 20'971'520;
inline constexpr std::size_t kMaxTrackNameChars = 80;
inline constexpr std::string_view kUnknownTrackName = "Unknown Track";
inline constexpr std::string_view kTelemetrySource = "telemetry";

// Summary of the geometry at learning; never rewritten afterwards.
struct Fingerprint {
  double lengthM = 0;  // m
  double widthM = 0;   // largest minus smallest x of the points, m
  double heightM = 0;  // largest minus smallest z of the points, m
  Point start;         // the first point
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// Field order is the order of the file.
struct TrackRecord {
  std::uint32_t schemaVersion = kTrackSchemaVersion;
  std::string id;  // UUID v4 for learned tracks; also the file name's stem
  std::string name;
  std::string layout;
  std::int64_t created = 0;  // Unix ms
  std::uint64_t sampleCount = 0;
  double lengthM = 0;  // m, total length of `points` as a track line
  Fingerprint fingerprint;
  std::vector<Point> points;    // driving order, game world x and z, m
  std::vector<double> sectors;  // lap fractions, ascending, strictly inside 0..1
  std::string source{kTelemetrySource};
  std::optional<std::string> catalogId;  // linked track-pack entry
  std::string surface;                   // encoded SurfaceGrid, empty when unknown
  std::uint32_t surfaceLaps = 0;
  std::string gameTrack;  // the game's own track identity, empty when none
  friend bool operator==(const TrackRecord&, const TrackRecord&) = default;
};

// A point as the pair [x, z] that every JSON form of a centre line uses.
void write_point(json::Writer& out, Point point);

// The file's text: two-space indented JSON in field order, shortest round-trip floats
// ("12.0" for whole numbers), null for non-finite floats; catalogId, surface, surfaceLaps and
// gameTrack are left out when they carry nothing.
Result<std::string, json::Error> track_to_json(const TrackRecord& track);

// Reads a file's bytes; keys in any order, unknown keys ignored, optional fields defaulted.
Result<TrackRecord, json::Error> track_from_json(std::string_view bytes);

// The first failed check's fixed text: schema, point count, coordinates, sector range,
// size, length, surface size.
Status<> validate_track(const TrackRecord& track);

// Surrounding Unicode white space trimmed, then cut to the first `max_chars` characters (UTF-8
// code points) - the cleaning of names given from outside.
std::string clean_track_name(std::string_view text, std::size_t max_chars = kMaxTrackNameChars);
// Cut to the first `max_chars` characters without trimming.
using util::cut_chars;

}  // namespace varnell_core::track::geometry
