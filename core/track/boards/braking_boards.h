#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_fwd.h"
#include "track/geometry/track_line.h"

// Braking boards: the distance markers before the corners that follow a long straight,
// placed a few metres outside the track edge of a map's centre line. Confirmed distances
// come from a small table of documented corners keyed by pack layout id; elsewhere boards
// are estimated at 150, 100 and 50 m. Pure functions, safe on any thread.
namespace varnell_core::track::boards {

using geometry::Point;

// One corner found on a centre line of n points. On a closed line first and last may exceed
// n - 1, standing for the index modulo n one lap later.
struct BrakingCorner {
  std::size_t first = 0;  // first curved point
  std::size_t last = 0;   // last curved point
  double turn = 0;        // rad, sum of the signed heading changes
  double turnAbs = 0;     // rad, sum of their absolute values
  double minRadius = 0;   // m, smallest radius over its points
};

// One placed board, in the field order of its JSON object.
struct BrakingBoard {
  std::uint16_t n = 0;  // the number written on it, metres or feet
  bool feet = false;
  float x = 0;  // m, rounded to 0.1 m
  float z = 0;
  bool left = false;         // stands on the side whose offsets carry the left sign
  std::uint16_t corner = 0;  // from 1, in corner order
  float entryM = 0;          // m along the centre line to the corner's first curved point
  bool confirmed = false;    // from the table of confirmed corners, else estimated
  std::string reference;     // the table entry's source; empty for none
  friend bool operator==(const BrakingBoard&, const BrakingBoard&) = default;
};

// One entry of the table of confirmed corners.
struct ConfirmedCorner {
  std::string track;                  // pack layout id, such as "gt7:d066e4"
  Point near;                         // near the corner's start, the layout's game coordinates
  std::vector<std::uint16_t> boards;  // in listed order
  bool feet = false;
  std::optional<bool> left;  // true: left, false: right, none: the geometry decides
  std::string reference;
  friend bool operator==(const ConfirmedCorner&, const ConfirmedCorner&) = default;
};

// The table compiled into the program (a JSON array). Its two entries carry no reference:
// the source they were confirmed from is not known to us, and no address is made up.
extern const std::string_view kConfirmedCornersText;

// The entries of a table text: an array of objects (unknown keys ignored) or of six-value
// arrays (track, near, boards, feet, left, reference). A missing required key, a key given
// twice or trailing text makes the whole table unreadable, which reads as empty.
std::vector<ConfirmedCorner> read_confirmed_corners(std::string_view text);

// The centre line a map was drawn from, with its edges. Offsets are m along the unit
// normal (edge point = centre + normal * offset), one per centre point.
struct BoardLine {
  std::span<const Point> centre;
  bool closed = false;
  std::span<const Point> normals;
  std::span<const double> left;
  std::span<const double> right;
  double left_sign = 1;  // +1 or -1: the sign that left offsets carry
};

// The point at `index` modulo n on a closed line, clamped to 0..n-1 on an open one; the
// index may be -1 or n. The line must not be empty.
Point point_at_index(std::span<const Point> line, bool closed, std::ptrdiff_t index);

// The corners of the line after merging those closer than 60 m, before the straight test
// (a line under 20 points has none).
std::vector<BrakingCorner> find_braking_corners(std::span<const Point> centre, bool closed);

// The boards of every corner that follows a straight of at least 180 m and turns at least
// 40 degrees or tightens to 60 m, in corner order and, within a corner, in the order of its
// distances. `track_id` selects the table entries that take part (none: estimated boards
// only); `table` is read only when an id is given. Nothing when the line has under 20
// points or a normal or offset list of another length.
std::vector<BrakingBoard> place_braking_boards(std::optional<std::string_view> track_id,
                                               const BoardLine& line,
                                               std::string_view table = kConfirmedCornersText);

// The `boards` member of a track map answer: one object per board with `n`, `feet`, `x`,
// `z`, `left`, `corner`, `entryM`, `source` ("confirmed" or "estimated") and `reference`
// when not empty.
json::Value board_marks_to_json(std::span<const BrakingBoard> boards);

}  // namespace varnell_core::track::boards
