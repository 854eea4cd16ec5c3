#pragma once

// Max's clip vocabulary: 72 phrases, 9 comments and 17 number families, each name a
// recording per language ("/voice/<lang>/max/<name>.mp3"). A family name is its prefix and a
// decimal number without leading zeros; every value of its range has a recording and the
// clip makers (`clip_makers.h`) produce no other.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::max {

inline constexpr std::array<std::string_view, 72> kPhraseClips = {
    "f_add_fuel",      "f_add_none",       "f_air",           "f_best_lap",
    "f_box_now",       "f_brakes_front",   "f_brakes_rear",   "f_didnt_get",
    "f_dmg_diffuser",  "f_dmg_engine",     "f_dmg_floor",     "f_dmg_front_wing",
    "f_dmg_gearbox",   "f_dmg_rear_wing",  "f_dmg_sidepod",   "f_fastest",
    "f_final_lap",     "f_fl_cold",        "f_fl_hot",        "f_fr_cold",
    "f_fr_hot",        "f_fuel_none",      "f_fuel_ok_tight", "f_fuel_ok_wide",
    "f_fuel_short",    "f_gaining",        "f_gap_ahead",     "f_gap_behind",
    "f_gap_leader",    "f_last_lap",       "f_last_minute",   "f_leading",
    "f_less",          "f_level",          "f_liters_under1", "f_lose_s1",
    "f_lose_s2",       "f_lose_s3",        "f_losing",        "f_more",
    "f_names",         "f_no_damage",      "f_no_data",       "f_no_lap",
    "f_nobody_behind", "f_nothing_repeat", "f_oil",           "f_pace",
    "f_pace_down",     "f_pace_flat",      "f_pace_up",       "f_pit_fuel",
    "f_pit_none",      "f_pit_tyres",      "f_press_front",   "f_press_rear",
    "f_quiet",         "f_race_only",      "f_remind_ok",     "f_remind_what",
    "f_rl_cold",       "f_rl_hot",         "f_rr_cold",       "f_rr_hot",
    "f_talk",          "f_track",          "f_tyres_ok",      "f_water",
    "f_worst_fl",      "f_worst_fr",       "f_worst_rl",      "f_worst_rr",
};

// Short remarks appended to some answers while the driver's comments setting is on.
inline constexpr std::array<std::string_view, 9> kCommentClips = {
    "c_attack", "c_best", "c_box_soon", "c_calm",  "c_defend",
    "c_good",   "c_more", "c_tight",    "c_tyres",
};

// The list of only this name plays the radio's opening sound; it is no recording.
inline constexpr std::string_view kRadioOpen = "radio:open";

// One run of a family's values: first, first + step, … up to last.
struct ValueRun {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t step = 1;
};

struct NumberFamily {
  std::string_view prefix;
  ValueRun runs[2];
  std::uint8_t run_count = 1;
};

// In the order the recordings are listed (and generated).
inline constexpr std::array<NumberFamily, 17> kNumberFamilies = {{
    {"gp", {{1, 99, 1}, {}}, 1},                // a gap under 10 s, tenths
    {"gs", {{10, 60, 1}, {}}, 1},               // a gap of 10 s or more, seconds
    {"lt", {{20, 239, 1}, {}}, 1},              // a lap time's whole seconds
    {"ltd", {{0, 9, 1}, {}}, 1},                // and its tenths
    {"li", {{1, 100, 1}, {}}, 1},               // litres
    {"fl", {{1, 60, 1}, {}}, 1},                // laps of fuel
    {"fu", {{5, 60, 1}, {}}, 1},                // fuel per lap, tenths of a litre
    {"fs", {{1, 40, 1}, {}}, 1},                // litres short
    {"sv", {{1, 30, 1}, {}}, 1},                // tenths of a litre to save per lap
    {"tp", {{0, 150, 1}, {160, 1200, 20}}, 2},  // °C
    {"pr", {{140, 200, 1}, {}}, 1},             // kPa
    {"pc", {{0, 100, 1}, {}}, 1},               // percent
    {"po", {{1, 40, 1}, {}}, 1},                // race position
    {"rl", {{2, 70, 1}, {}}, 1},                // race laps remaining
    {"rm", {{1, 60, 1}, {}}, 1},                // minutes remaining
    {"vl", {{1, 70, 1}, {}}, 1},                // the lap of a box reminder
    {"ta", {{0, 60, 1}, {}}, 1},                // laps on the tyres
}};

// Every name of the vocabulary: the phrases, the comments, then each family's values in
// order (1,413 names). The clip table, its generator and `varnell-devtools clips` use it.
std::vector<std::string> max_clip_names();

// Whether `name` is a recording of the vocabulary ("radio:open" is not).
bool is_max_clip(std::string_view name);

}  // namespace varnell_core::max
