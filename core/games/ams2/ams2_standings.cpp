// The timings packet's participant records and the standings built from them.
#include <algorithm>
#include <cmath>

#include "games/ams2/ams2_lookup.h"
#include "games/ams2/ams2_parser.h"
#include "games/ams2/ams2_wire.h"

namespace varnell_core::games::ams2 {
namespace {

using model::CarStanding;

// Records fill bytes 33 to 1056, 32 bytes each; record 2 starts at 97.
constexpr std::size_t kFirstRecord = 33;
constexpr std::size_t kRecordSize = 32;

// Decodes one record starting at byte `at`. Fields past the packet's end read as 0, which leaves
// the car inactive.
Ams2Participant read_record(std::span<const std::uint8_t> packet, std::size_t at) {
  Ams2Participant p;
  const float x = ams2_number<std::int16_t>(packet, at);
  const float z = ams2_number<std::int16_t>(packet, at + 4);
  // Both coordinates at exactly 0 mean no position was sent; a single 0 is a valid coordinate.
  if (x != 0 || z != 0) p.position_xz = std::pair{x, z};
  p.lap_distance_m = ams2_number<std::uint16_t>(packet, at + 12);
  const auto position = ams2_number<std::uint8_t>(packet, at + 14);
  // The top bit is the active flag and the other seven the position: 0x83 is an active car in
  // third place.
  p.race_position = position & 0x7F;
  p.active = position >> 7;
  p.pit_mode = ams2_number<std::uint8_t>(packet, at + 17) & 7;
  const auto vehicle = ams2_read<std::uint16_t>(packet, at + 18);
  // 0xFFFF means no vehicle. Otherwise the top bit is dropped, so 0x8005 becomes 5 and the result
  // always fits a non-negative int16.
  if (vehicle && *vehicle != 0xFFFF) p.vehicle_index = static_cast<std::int16_t>(*vehicle & 0x7FFF);
  const auto state = ams2_number<std::uint8_t>(packet, at + 20);
  p.race_state = state & 0x7F;
  p.lap_invalidated = state >> 7;
  p.current_lap = ams2_number<std::uint8_t>(packet, at + 21);
  p.current_lap_time_s = ams2_finite_f32(packet, at + 22);
  p.participant_index = ams2_read<std::int16_t>(packet, at + 30).value_or(-1);
  return p;
}

// Inactive records stay in the participant list, since the viewed car is given by list position;
// they are left out of the standings here.
bool counts(const Ams2Participant& p) { return p.race_position > 0 && p.active; }

// Builds one row from the record and the lookups. A name, team or lap time that isn't known yet
// stays at its default.
CarStanding standing_of(const Ams2ParserState& s, const Ams2Participant& p, bool viewed,
                        const Ams2Participant* viewed_participant) {
  CarStanding out;
  out.position = p.race_position;
  if (const std::string* name = s.driver_name.find(p.participant_index)) out.name = *name;
  if (p.vehicle_index) {
    if (const std::string* team = s.vehicle_name.find(*p.vehicle_index)) out.team = *team;
  }
  // Completed laps are one fewer than the current lap. The zero case avoids unsigned wraparound to
  // a huge count.
  out.laps = p.current_lap == 0 ? 0u : p.current_lap - 1u;
  if (const double* last = s.last_lap_s.find(p.participant_index))
    out.lastLapMs = positive_ms(*last);
  if (const double* best = s.best_lap_s.find(p.participant_index))
    out.bestLapMs = positive_ms(*best);
  // The state holds just two gaps, both relative to the viewed car. With that car in 4th, its own
  // row gets the gap ahead and the 5th-placed row the gap behind; other rows get none. A leader
  // has no car ahead.
  if (viewed) {
    if (p.race_position > 1) out.intervalMs = positive_ms(s.split_ahead_s);
  } else if (viewed_participant && p.race_position == viewed_participant->race_position + 1) {
    out.intervalMs = positive_ms(s.split_behind_s);
  }
  if (const auto fraction = ams2_lap_fraction(s, p))
    out.lapFraction = static_cast<float>(*fraction);
  if (p.position_xz) {
    out.x = p.position_xz->first;
    out.z = p.position_xz->second;
  }
  out.inPit = p.pit_mode >= 1 && p.pit_mode <= 5;
  out.out = p.race_state >= 4 && p.race_state <= 6;
  out.player = viewed;
  return out;
}

}  // namespace

std::optional<double> positive_ms(const std::optional<double>& seconds) {
  // Written as !(x > 0) so that NaN is refused too. 83.4567 s gives 83457.
  if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) return std::nullopt;
  return std::round(*seconds * 1000);
}

// 1250 m on a 5000 m track gives 0.25. Distances beyond the track length are held at 1.
std::optional<double> ams2_lap_fraction(const Ams2ParserState& s, const Ams2Participant& p) {
  if (!s.track_length_m || !(*s.track_length_m > 0)) return std::nullopt;
  const double fraction = p.lap_distance_m / *s.track_length_m;
  if (!std::isfinite(fraction)) return std::nullopt;
  return std::clamp(fraction, 0.0, 1.0);
}

// The pointer refers into the state's list, so it must not be kept across a change to the
// participants.
const Ams2Participant* ams2_viewed_participant(const Ams2ParserState& s, int viewed) {
  if (viewed < 0 || static_cast<std::size_t>(viewed) >= s.participants.size()) return nullptr;
  return &s.participants[static_cast<std::size_t>(viewed)];
}

std::vector<Ams2Participant> read_ams2_timing_records(std::span<const std::uint8_t> datagram) {
  std::vector<Ams2Participant> records;
  records.reserve(kAms2TimingRecords);
  // Even a short packet gives the full number of records, so list positions always match record
  // positions.
  for (std::size_t r = 0; r < kAms2TimingRecords; ++r)
    records.push_back(read_record(datagram, kFirstRecord + kRecordSize * r));
  return records;
}

std::optional<CarStanding> next_ams2_standing(const Ams2ParserState& state, int viewed,
                                              std::size_t& position) {
  const Ams2Participant* viewed_participant = ams2_viewed_participant(state, viewed);
  while (position < state.participants.size()) {
    // Moves on before the check, so skipped participants are not visited again. The index i is
    // compared with `viewed` because both are list positions, not participant indexes.
    const std::size_t i = position++;
    const Ams2Participant& p = state.participants[i];
    if (!counts(p)) continue;
    return standing_of(state, p, viewed >= 0 && i == static_cast<std::size_t>(viewed),
                       viewed_participant);
  }
  return std::nullopt;
}

}  // namespace varnell_core::games::ams2
