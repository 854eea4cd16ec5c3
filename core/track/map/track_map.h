#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_fwd.h"
#include "model/game_id.h"
#include "track/boards/braking_boards.h"
#include "track/geometry/track_line.h"
#include "track/library/track_library.h"
#include "track/map/map_support.h"
#include "track/pack/pack_document.h"
#include "track/world/world_document.h"

// The track map answer: the outline of the track a driven path lies on, from the best source
// the game's track knowledge has (a pack layout, a world circuit, a learned track), with
// braking boards and the surface marks of the learned laps. Computed afresh per request from
// a library loaded for it; reads the shared pack and world sets, writes nothing.
namespace varnell_core::track::map {

// Where the outline came from, in value order.
enum class MapQuality : std::uint8_t {
  Surveyed,     // pack layout with measured edges
  Reference,    // world circuit
  Approximate,  // pack layout without measured edges
  Learned,      // learned track only
};

std::string_view map_quality_text(MapQuality quality);

// A surface mark: cell centre rounded to 0.1 m and its kind (2 kerb, 4 grass, 8 sand,
// 16 dirt or snow).
struct SurfaceMark {
  float x = 0;
  float z = 0;
  float kind = 0;
  friend bool operator==(const SurfaceMark&, const SurfaceMark&) = default;
};

inline constexpr float kMarkSizeM = 1.5f;

struct TrackMap {
  std::optional<std::string> id;   // matched pack layout
  std::optional<std::string> key;  // under which the track's boards are kept and shared
  std::string name;
  std::string layout;
  MapQuality quality = MapQuality::Learned;
  bool closed = false;
  std::vector<MapPoint> left;
  std::vector<MapPoint> right;
  std::vector<std::vector<MapPoint>> walls;   // left ones first
  std::vector<std::vector<MapPoint>> runoff;  // polygons, first point not repeated
  std::vector<pack::PackLabel> labels;
  std::vector<boards::BrakingBoard> boards;
  std::vector<SurfaceMark> marks;
  float markSize = kMarkSizeM;
  std::uint32_t surfaceLaps = 0;
};

// The map of the track the path lies on, from the library's learned tracks, its linked pack
// and the world circuits (when given), or none. `game` forms the key of a learned track
// without a pack layout; for `fh` the map has no key and no boards.
std::optional<TrackMap> track_map_edges(const library::TrackLibrary& library,
                                        const geometry::TrackLine& path,
                                        const world::WorldPack* world, model::GameId game);

// `labels` of the answer: [{"name", "x", "z"}].
json::Value labels_to_json(const std::vector<pack::PackLabel>& labels);

// The answer object; non-finite coordinates are null.
json::Value track_map_to_json(const TrackMap& map);

}  // namespace varnell_core::track::map
