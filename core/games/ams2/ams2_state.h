#pragma once

// What the Automobilista 2 parser keeps between datagrams. The game spreads one car's
// picture over seven packet types; only telemetry packets become frames, the others update
// this state. Every map is keyed by a 16-bit index and the participants list holds at most
// one timings packet's 32 records, so no datagram stream can make it grow without bound.
// One per AMS2 source (or demo), owned by the engine thread; no lock.

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "games/ams2/ams2_index_map.h"

namespace varnell_core::games::ams2 {

inline constexpr std::size_t kAms2TimingRecords = 32;  // records of a timings packet
inline constexpr std::size_t kAms2NameEntries = 16;    // entries of the name packets
inline constexpr double kAms2SilenceMs = 3000;         // silence that empties the filter

// One record of the last timings packet.
struct Ams2Participant {
  std::optional<double> current_lap_time_s;            // absent when not finite
  double lap_distance_m = 0;                           // along the current lap
  std::optional<std::pair<float, float>> position_xz;  // world x, z, m; only when either is not 0
  std::optional<std::int16_t> vehicle_index;           // absent when the record says none
  std::int16_t participant_index = -1;                 // -1 when the record is cut
  std::uint8_t lap_invalidated = 0;
  std::uint8_t active = 0;
  std::uint8_t race_position = 0;  // 0 unknown
  std::uint8_t current_lap = 0;
  std::uint8_t pit_mode = 0;    // 1..5: somewhere in the pit lane or box
  std::uint8_t race_state = 0;  // 4, 5, 6: out of the race

  bool operator==(const Ams2Participant&) const = default;
};

// The duplicate filter's entry of one packet type.
struct Ams2SeenPackets {
  std::uint32_t category_number = 0;
  std::bitset<256> partial_indexes;  // those seen with that category number

  bool operator==(const Ams2SeenPackets&) const = default;
};

// When a participant's lap number was first seen.
struct Ams2LapChange {
  std::uint8_t current_lap = 0;
  std::uint32_t packet_number = 0;

  bool operator==(const Ams2LapChange&) const = default;
};

struct Ams2ParserState {
  bool received = false;
  double last_datagram_ms = 0;  // since the state's start
  bool timing_data = false;
  double last_timings_ms = 0;
  std::string track_name;  // from the race definition; empty until known
  std::vector<Ams2Participant> participants;
  std::optional<std::string> player_vehicle_name;
  std::optional<std::uint32_t> participants_changed;  // compared as signed differences
  std::optional<std::uint32_t> newest_packet_number;
  // Set by the source on the first datagram; the elapsed milliseconds count from it.
  std::optional<std::chrono::steady_clock::time_point> start;
  Ams2IndexMap<double> last_lap_s;                         // by participant index
  Ams2IndexMap<double> best_lap_s;                         // by participant index
  Ams2IndexMap<std::string> vehicle_name;                  // by vehicle index
  Ams2IndexMap<std::string> driver_name;                   // by participant index
  std::unordered_map<std::uint8_t, Ams2SeenPackets> seen;  // by packet type
  Ams2IndexMap<Ams2LapChange> lap_change;                  // by participant index
  Ams2IndexMap<std::uint32_t> statistics;                  // packet number, by participant
  // The numbers start at 0; none means absent (not finite, or forgotten).
  std::optional<double> track_length_m = 0.0;
  std::optional<double> player_fastest_lap_s = 0.0;
  double ambient_temperature_c = 0;
  double track_temperature_c = 0;
  double rain_pct = 0;
  std::optional<double> event_time_remaining_s = 0.0;
  std::optional<double> split_ahead_s = 0.0;
  std::optional<double> split_behind_s = 0.0;
  std::uint64_t session_counter = 0;  // one more at every session reset
  double current_datagram_ms = 0;
  std::uint64_t timings_count = 0;
  std::optional<std::int16_t> local_participant;
  std::int32_t laps_in_event = 0;  // 0 unknown
  std::int32_t participant_count = 0;
  std::optional<std::uint8_t> game_state;     // 0 exited .. 7 front-end replay
  std::optional<std::uint8_t> session_state;  // formation lap (4) held as race (5)

  bool operator==(const Ams2ParserState&) const = default;
};

}  // namespace varnell_core::games::ams2
