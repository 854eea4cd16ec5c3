/*
 * Finds the corners of a centre line and sets distance boards ahead of them. line_profile turns
 * the points into distances and smoothed curvature, corners_of joins curved points into corners,
 * and braking_corners keeps those that pass the straight test and the turn or radius test.
 * place_braking_boards then steps back from each kept corner by the listed distances and moves
 * sideways past the edge, taking a matching table entry's distances instead of the estimated ones.
 * Corner indices may run past the last point on a closed line, so they go through a modulo or
 * dist_at before they reach a point.
 */
#include "track/boards/braking_boards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "json/json.h"
#include "track/pack/pack_document.h"

namespace varnell_core::track::boards {
namespace {

constexpr std::size_t kMinBoardPoints = 20;
constexpr double kMinSpacingM = 0.5;
constexpr double kCurvatureWindowM = 12.0;        // each side of a point
constexpr double kCurvedCurvature = 1.0 / 140.0;  // rad/m: a radius under 140 m
constexpr double kMergeGapM = 60.0;
constexpr double kMinStraightM = 180.0;
constexpr double kMinTurnDeg = 40.0;
constexpr double kMaxTightRadiusM = 60.0;
constexpr double kNearCornerM = 120.0;
constexpr double kBeyondEdgeM = 3.0;
constexpr double kMetresPerFoot = 0.3048;
constexpr std::array<std::uint16_t, 3> kEstimatedBoards = {150, 100, 50};

// Confirmed by hand for the one circuit of the built-in pack whose boards are known (its
// full and short course). Entries have an empty reference: their published source is not
// known here.
constexpr std::string_view kBuiltinTable =
    R"([{"track":"gt7:d066e4","near":[549.5,-635.6],"boards":[250,200,150,100,50],)"
    R"("left":true,"reference":""},)"
    R"({"track":"gt7:b1c9f8","near":[549.5,-635.6],"boards":[250,200,150,100,50],)"
    R"("left":true,"reference":""}])";

// Whole number nearest to v, halves away from zero.
double round_half_away(double v) { return std::round(v); }

std::size_t wrap(std::ptrdiff_t i, std::size_t n) {
  const auto m = static_cast<std::ptrdiff_t>(n);
  return static_cast<std::size_t>(((i % m) + m) % m);
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Into -pi..pi by one turn at most (a difference of two atan2 values needs no more).
double wrap_angle(double a) {
  if (a > std::numbers::pi) return a - 2 * std::numbers::pi;
  // Headings of 3.1 and then -3.1 rad differ by -6.2; adding a full turn leaves the real change of
  // about 0.083.
  if (a < -std::numbers::pi) return a + 2 * std::numbers::pi;
  return a;
}

Point read_near(const json::Node& node) {
  const auto& items = json::as_tuple(node, 2, "a tuple of size 2");
  return {json::as_f64(items[0]), json::as_f64(items[1])};
}

std::vector<std::uint16_t> read_distances(const json::Node& node) {
  return json::as_array(node, json::as_u16);
}

std::optional<bool> read_side(const json::Node& node) {
  return json::as_optional(node, json::as_bool);
}

ConfirmedCorner read_entry(const json::Node& node) {
  if (node.is_array()) {
    const auto& v = json::as_tuple(node, 6, "a tuple of size 6");
    return {json::as_string(v[0]), read_near(v[1]), read_distances(v[2]),
            json::as_bool(v[3]),   read_side(v[4]), json::as_string(v[5])};
  }
  static constexpr std::string_view kKeys[] = {"track", "near", "boards",
                                               "feet",  "left", "reference"};
  const json::Fields f(node, kKeys, "struct ConfirmedCorner");
  ConfirmedCorner entry;
  entry.track = f.require("track", json::as_string);
  entry.near = f.require("near", read_near);
  entry.boards = f.require("boards", read_distances);
  entry.feet = f.or_default("feet", json::as_bool, false);
  entry.left = f.optional("left", json::as_bool);
  entry.reference = f.require("reference", json::as_string);
  return entry;
}

// The working profile of a line: distances, heading changes and curvature per point.
struct Profile {
  std::size_t n = 0;
  std::vector<double> cum;    // m from the first point
  double total = 0;           // m, the closing segment included on a closed line
  double spacing = 0;         // m, mean point spacing (at least 0.5)
  std::vector<double> angle;  // rad, heading change at each point
  std::vector<double> curv;   // rad/m
};

Profile line_profile(std::span<const Point> p, bool closed) {
  Profile out;
  const std::size_t n = p.size();
  out.n = n;
  out.cum.assign(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) out.cum[i] = out.cum[i - 1] + distance(p[i - 1], p[i]);
  out.total = out.cum[n - 1] + (closed ? distance(p[n - 1], p[0]) : 0.0);
  out.spacing = std::max(kMinSpacingM, out.cum[n - 1] / static_cast<double>(n - 1));

  out.angle.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    // At the end of an open line one neighbour is clamped to the point itself and atan2(0, 0) is
    // 0, so the other segment's whole heading would be counted as a turn.
    if (!closed && (i == 0 || i == n - 1)) continue;
    const auto si = static_cast<std::ptrdiff_t>(i);
    const Point a = point_at_index(p, closed, si - 1);
    const Point b = p[i];
    const Point c = point_at_index(p, closed, si + 1);
    out.angle[i] = wrap_angle(std::atan2(c.z - b.z, c.x - b.x) - std::atan2(b.z - a.z, b.x - a.x));
  }

  // Points on each side in the window, at least one. At 5 m spacing 12 / 5 = 2.4 gives k = 2, so
  // five points are summed and divided by 25 m; 0.05 rad at each makes 0.01 rad/m, a radius of 100
  // m.
  const auto k =
      static_cast<std::ptrdiff_t>(std::max(1.0, round_half_away(kCurvatureWindowM / out.spacing)));
  const double divisor = static_cast<double>(2 * k + 1) * out.spacing;
  const auto sn = static_cast<std::ptrdiff_t>(n);
  out.curv.assign(n, 0.0);
  for (std::ptrdiff_t i = 0; i < sn; ++i) {
    double sum = 0;
    for (std::ptrdiff_t j = i - k; j <= i + k; ++j) {
      if (closed) {
        sum += out.angle[wrap(j, n)];
      } else if (j >= 0 && j < sn) {
        sum += out.angle[static_cast<std::size_t>(j)];
      }
    }
    out.curv[static_cast<std::size_t>(i)] = sum / divisor;
  }
  return out;
}

bool is_curved(const Profile& p, std::size_t i) { return std::abs(p.curv[i]) > kCurvedCurvature; }

// The new last index is passed separately because the merge across the closing point needs it one
// lap later. Heading changes of the points between the two runs are not added.
void merge_into(BrakingCorner& into, const BrakingCorner& next, std::size_t last) {
  into.last = last;
  into.turn += next.turn;
  into.turnAbs += next.turnAbs;
  into.minRadius = std::min(into.minRadius, next.minRadius);
}

std::vector<BrakingCorner> corners_of(const Profile& p, bool closed) {
  const std::size_t n = p.n;
  std::size_t s0 = 0;
  // A closed line is walked from its first point that is not curved, so a corner across index 0
  // stays one run: with n = 100 and points 95 to 4 curved, s0 is 5 and the run goes from 95 to
  // 104. A line curved all round starts at 0.
  if (closed) {
    while (s0 < n && is_curved(p, s0)) ++s0;
    if (s0 == n) s0 = 0;
  }
  std::vector<BrakingCorner> runs;
  bool open_run = false;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t at = s0 + j;
    const std::size_t i = at % n;
    if (!is_curved(p, i)) {
      open_run = false;
      continue;
    }
    const double radius = 1.0 / std::max(std::abs(p.curv[i]), 1e-9);
    if (!open_run) {
      runs.push_back({at, at, 0.0, 0.0, radius});
      open_run = true;
    }
    BrakingCorner& c = runs.back();
    c.last = at;
    c.turn += p.angle[i];
    c.turnAbs += std::abs(p.angle[i]);
    c.minRadius = std::min(c.minRadius, radius);
  }

  const auto gap = static_cast<std::size_t>(round_half_away(kMergeGapM / p.spacing));
  std::vector<BrakingCorner> merged;
  for (const BrakingCorner& c : runs) {
    // At 5 m spacing the gap is 12 points: after a run ending at 40, one starting at 52 is joined
    // and one starting at 53 stays separate.
    if (!merged.empty() && c.first <= merged.back().last + gap) {
      merge_into(merged.back(), c, c.last);
    } else {
      merged.push_back(c);
    }
  }
  // The first and last corners can also be neighbours across the closing point: with n = 200 and a
  // gap of 12, a last corner ending at 195 takes in a first one starting at 6, as 206 <= 207. The
  // size test keeps a lone corner from merging with itself.
  if (closed && merged.size() > 1 && merged.front().first + n <= merged.back().last + gap) {
    const BrakingCorner front = merged.front();
    merge_into(merged.back(), front, n + front.last);
    merged.erase(merged.begin());
  }
  return merged;
}

// Distance along the line of an index that may stand for a point one lap later.
double dist_at(const Profile& p, std::size_t i) {
  return p.cum[i % p.n] + static_cast<double>(i / p.n) * p.total;
}

struct KeptCorner {
  BrakingCorner corner;
  std::size_t start = 0;  // first modulo n
};

std::vector<KeptCorner> braking_corners(const Profile& p, bool closed) {
  const auto merged = corners_of(p, closed);
  std::vector<KeptCorner> kept;
  for (std::size_t c = 0; c < merged.size(); ++c) {
    const BrakingCorner& corner = merged[c];
    double straight = 0;
    if (merged.size() == 1) {
      straight = p.total - (dist_at(p, corner.last) - dist_at(p, corner.first));
    } else if (c == 0) {
      // On a closed line the straight crosses the closing point: a first corner at 100 m and a
      // last one ending at 4900 m of 5000 m leave 200 m.
      straight = closed ? dist_at(p, corner.first) + p.total - dist_at(p, merged.back().last)
                        : dist_at(p, corner.first);
    } else {
      straight = dist_at(p, corner.first) - dist_at(p, merged[c - 1].last);
    }
    // Absolute changes let a left and a right of 30 degrees each count as 60, though their signed
    // sum is 0.
    const bool turns = corner.turnAbs * 180.0 / std::numbers::pi >= kMinTurnDeg;
    const bool tight = corner.minRadius <= kMaxTightRadiusM;
    if (straight >= kMinStraightM && (turns || tight)) kept.push_back({corner, corner.first % p.n});
  }
  // A corner that begins exactly at index n has start 0 and has to move to the front, since board
  // numbers follow this order. The straights were measured before, in the order of the walk.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const KeptCorner& a, const KeptCorner& b) { return a.start < b.start; });
  return kept;
}

// The first entry in table order wins, even if a later one is nearer.
const ConfirmedCorner* confirmed_entry(const std::vector<ConfirmedCorner>& table, Point start) {
  for (const ConfirmedCorner& entry : table)
    if (distance(entry.near, start) < kNearCornerM) return &entry;
  return nullptr;
}

}  // namespace

const std::string_view kConfirmedCornersText = kBuiltinTable;

std::vector<ConfirmedCorner> read_confirmed_corners(std::string_view text) {
  auto table = json::read_text(
      text, [](const json::Node& root) { return json::as_array(root, read_entry); });
  if (!table) return {};
  return std::move(table).value();
}

Point point_at_index(std::span<const Point> line, bool closed, std::ptrdiff_t index) {
  const std::size_t n = line.size();
  if (closed) return line[wrap(index, n)];
  return line[static_cast<std::size_t>(
      std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(n) - 1))];
}

std::vector<BrakingCorner> find_braking_corners(std::span<const Point> centre, bool closed) {
  if (centre.size() < kMinBoardPoints) return {};
  return corners_of(line_profile(centre, closed), closed);
}

std::vector<BrakingBoard> place_braking_boards(std::optional<std::string_view> track_id,
                                               const BoardLine& line, std::string_view table) {
  const std::size_t n = line.centre.size();
  // The same index reads all four lists below, so a short one would be read past its end.
  if (n < kMinBoardPoints || line.normals.size() != n || line.left.size() != n ||
      line.right.size() != n)
    return {};
  const Profile profile = line_profile(line.centre, line.closed);
  const auto kept = braking_corners(profile, line.closed);
  if (kept.empty()) return {};

  std::vector<ConfirmedCorner> entries;
  if (track_id) {
    entries = read_confirmed_corners(table);
    // Other layouts' entries have to go first, because confirmed_entry compares positions only.
    std::erase_if(entries, [&](const ConfirmedCorner& e) { return e.track != *track_id; });
  }

  const double s = line.left_sign;
  std::vector<BrakingBoard> boards;
  for (std::size_t c = 0; c < kept.size(); ++c) {
    const BrakingCorner& corner = kept[c].corner;
    const std::size_t start = kept[c].start;
    double side = corner.turn >= 0 ? -1.0 : 1.0;  // the outside of the turn
    const double lap = std::max(1.0, profile.total);
    double along = std::fmod(profile.cum[start], lap);
    if (along < 0) along += lap;
    const auto entry_m = static_cast<float>(round_half_away(10.0 * along) / 10.0);

    std::span<const std::uint16_t> distances = kEstimatedBoards;
    bool feet = false;
    std::string_view reference;
    const ConfirmedCorner* entry = confirmed_entry(entries, line.centre[start]);
    if (entry != nullptr) {
      distances = entry->boards;
      feet = entry->feet;
      reference = entry->reference;
      if (entry->left) side = *entry->left ? s : -s;
    }
    const bool left = (side >= 0) != (s < 0);

    for (const std::uint16_t b : distances) {
      const double d = feet ? b * kMetresPerFoot : static_cast<double>(b);
      // Rounded to whole points by the mean spacing: 300 feet are 91.44 m, at 5 m spacing 18.288,
      // so 18 points back.
      const auto steps = static_cast<std::ptrdiff_t>(round_half_away(d / profile.spacing));
      std::ptrdiff_t i = static_cast<std::ptrdiff_t>(start) - steps;
      if (line.closed) {
        i = static_cast<std::ptrdiff_t>(wrap(i, n));
      } else if (i < 0) {
        // Only this board is dropped; nearer ones of the same corner may still fit.
        continue;
      }
      const auto at = static_cast<std::size_t>(i);
      // Takes whichever offset lies on the chosen side, whatever sign left offsets have: left -6
      // and right 6 with side 1 give edge 6 and out 9, with side -1 edge -6 and out -9.
      const double edge = (line.left[at] < 0) == (side >= 0) ? line.right[at] : line.left[at];
      const double out = edge + kBeyondEdgeM * side;
      BrakingBoard board;
      board.n = b;
      board.feet = feet;
      board.x = pack::round_to_decimetre(line.centre[at].x + line.normals[at].x * out);
      board.z = pack::round_to_decimetre(line.centre[at].z + line.normals[at].z * out);
      board.left = left;
      // Numbers count the kept corners, so one whose boards all fall before an open line's start
      // still uses up its number.
      board.corner = static_cast<std::uint16_t>(c + 1);
      board.entryM = entry_m;
      board.confirmed = entry != nullptr;
      board.reference = std::string(reference);
      boards.push_back(std::move(board));
    }
  }
  return boards;
}

json::Value board_marks_to_json(std::span<const BrakingBoard> boards) {
  json::Value out = json::Value::array();
  for (const BrakingBoard& b : boards) {
    json::Value o = json::Value::object();
    o["n"] = b.n;
    o["feet"] = b.feet;
    o["x"] = json::number(json::f32_value(b.x));
    o["z"] = json::number(json::f32_value(b.z));
    o["left"] = b.left;
    o["corner"] = b.corner;
    o["entryM"] = json::number(json::f32_value(b.entryM));
    o["source"] = b.confirmed ? "confirmed" : "estimated";
    if (!b.reference.empty()) o["reference"] = b.reference;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace varnell_core::track::boards
