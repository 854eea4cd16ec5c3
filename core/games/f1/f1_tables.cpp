/*
 * Maps wire codes to display texts and catalogue numbers and keeps no state. Team ids are sparse
 * and searched for, while track ids and surface types index their arrays directly, so the order of
 * those entries is itself the mapping. Compounds go through switches and session types through
 * range tests. The views returned point at string literals and stay valid for the whole program;
 * the compound text is built as a new string.
 */
#include "games/f1/f1_tables.h"

#include <array>
#include <limits>

namespace varnell_core::games::f1 {
namespace {

struct TeamName {
  std::uint8_t id;
  std::string_view name;
};

// Both the regular ids and the ids of the same team in other game modes.
constexpr std::array<TeamName, 26> kTeams = {{
    {0, "Mercedes"},       {1, "Ferrari"},   {2, "Red Bull Racing"},   {3, "Williams"},
    {4, "Aston Martin"},   {5, "Alpine"},    {6, "Racing Bulls"},      {7, "Haas"},
    {8, "McLaren"},        {9, "Sauber"},    {41, "F1 Generic"},       {104, "F1 Custom Team"},
    {129, "Konnersport"},  {142, "APXGP"},   {154, "APXGP"},           {155, "Konnersport"},
    {185, "Mercedes"},     {186, "Ferrari"}, {187, "Red Bull Racing"}, {188, "Williams"},
    {189, "Aston Martin"}, {190, "Alpine"},  {191, "Racing Bulls"},    {192, "Haas"},
    {193, "McLaren"},      {194, "Sauber"},
}};

// By track id; ids 33-38 are empty.
constexpr std::array<std::string_view, 42> kTracks = {
    "Melbourne",
    "Paul Ricard",
    "Shanghai",
    "Sakhir (Bahrain)",
    "Catalunya",
    "Monaco",
    "Montréal",
    "Silverstone",
    "Hockenheim",
    "Hungaroring",
    "Spa-Francorchamps",
    "Monza",
    "Singapore",
    "Suzuka",
    "Abu Dhabi",
    "Austin (COTA)",
    "Interlagos",
    "Red Bull Ring",
    "Sochi",
    "Mexico City",
    "Baku",
    "Sakhir (short)",
    "Silverstone (short)",
    "Austin (COTA, short)",
    "Suzuka (short)",
    "Hanoi",
    "Zandvoort",
    "Imola",
    "Portimão",
    "Jeddah",
    "Miami",
    "Las Vegas",
    "Lusail",
    "",
    "",
    "",
    "",
    "",
    "",
    "Silverstone (reverse)",
    "Red Bull Ring (reverse)",
    "Zandvoort (reverse)",
};

// NaN compares unequal even to itself, so callers have to test for this value with isnan, not with
// ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Wire surface type -> catalogue code: tarmac, rumble strip, concrete, rock, gravel, mud,
// sand, grass, water, cobblestone, metal, ridged.
constexpr std::array<double, 12> kSurfaces = {1, 2, 1, 3, 5, 3, 5, 4, kNone, 1, 1, 2};

// An unlisted code gives an empty view, which f1_compound_text reads as unknown. Code 16 is "Soft"
// here but "C5" in actual_name, so the two codes must not be swapped.
std::string_view visual_name(std::uint8_t code) {
  switch (code) {
    case 7: return "Inter";
    case 8: return "Wet";
    case 16: return "Soft";
    case 17: return "Medium";
    case 18: return "Hard";
    default: return {};
  }
}

// Codes 16 to 21 run down from C5 to C0, while C6 follows at 22, so no single formula over the
// code would do.
std::string_view actual_name(std::uint8_t code) {
  switch (code) {
    case 16: return "C5";
    case 17: return "C4";
    case 18: return "C3";
    case 19: return "C2";
    case 20: return "C1";
    case 21: return "C0";
    case 22: return "C6";
    default: return {};
  }
}

}  // namespace

std::optional<std::string_view> f1_team_name(std::uint8_t team_id) {
  // The ids have gaps, from 9 to 41 for instance, so the table is scanned and not indexed.
  for (const TeamName& team : kTeams)
    if (team.id == team_id) return team.name;
  return std::nullopt;
}

std::optional<std::string_view> f1_track_name(int track_id) {
  if (track_id < 0 || static_cast<std::size_t>(track_id) >= kTracks.size()) return std::nullopt;
  const std::string_view name = kTracks[static_cast<std::size_t>(track_id)];
  // The blank entries keep the later tracks at their own index; here they become none, as for an
  // id out of range.
  if (name.empty()) return std::nullopt;
  return name;
}

double f1_surface_code(std::uint8_t wire) {
  // Type 4 gives 5. Type 8 lies inside the table but holds NaN, the same answer as for 12 and
  // above.
  return wire < kSurfaces.size() ? kSurfaces[wire] : kNone;
}

std::string f1_compound_text(std::uint8_t actual, std::uint8_t visual) {
  const std::string_view v = visual_name(visual);
  const std::string_view a = actual_name(actual);
  if (!v.empty() && !a.empty()) {
    std::string text(v);
    text += " (";
    text += a;
    text += ')';
    return text;
  }
  // At least one view is empty here, so this takes the other: visual 7 with an unlisted actual
  // code gives just "Inter".
  return std::string(v.empty() ? a : v);
}

std::string_view f1_session_type_text(std::uint8_t session_type) {
  // The ranges join without a gap from 1 to 18, so 0 and everything from 19 up end as "unknown".
  if (session_type >= 1 && session_type <= 4) return "practice";
  if (session_type >= 5 && session_type <= 14) return "qualifying";
  if (session_type >= 15 && session_type <= 17) return "race";
  if (session_type == 18) return "timeTrial";
  return "unknown";
}

}  // namespace varnell_core::games::f1
