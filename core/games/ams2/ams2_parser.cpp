// The order of work for one datagram and the packet types that only update the state.
#include "games/ams2/ams2_parser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "games/ams2/ams2_wire.h"
#include "games/bytes.h"

namespace varnell_core::games::ams2 {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Size of one text field in the race definition, participants and vehicle names packets.
constexpr std::size_t kTextBytes = 64;

// The field's bytes up to its first zero when they are printable ASCII without white space
// at either end, so the text is the bytes themselves; none otherwise (read_utf8z decides).
std::optional<std::string_view> plain_ascii(Bytes packet, std::size_t offset) {
  // A field past the end counts as empty text, not as undecided, so store_name stops without
  // trying read_utf8z.
  if (offset >= packet.size()) return std::string_view{};
  const auto field = packet.subspan(offset, std::min(kTextBytes, packet.size() - offset));
  std::size_t length = 0;
  // Stops at the zero or at the field's end, so a name filling all 64 bytes needs no terminator.
  while (length < field.size() && field[length] != 0) {
    if (field[length] < 0x20 || field[length] > 0x7E) return std::nullopt;
    ++length;
  }
  const std::string_view text(reinterpret_cast<const char*>(field.data()), length);
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return std::nullopt;
  return text;
}

// map[key] = the field's text when that is not empty; no allocation when it is unchanged.
void store_name(Ams2IndexMap<std::string>& map, std::int16_t key, Bytes packet,
                std::size_t offset) {
  // The fast path compares before it assigns, because the same names arrive again and again. An
  // empty field leaves the stored name alone on both paths.
  if (const auto plain = plain_ascii(packet, offset)) {
    if (plain->empty()) return;
    std::string& slot = map[key];
    if (slot != *plain) slot.assign(*plain);
    return;
  }
  std::string name = read_utf8z(packet, offset, kTextBytes);
  if (!name.empty()) map[key] = std::move(name);
}

// handle_timings and handle_game_state use this range to tell a restart or an exit from ordinary
// changes.
bool in_play(std::uint8_t game_state) { return game_state >= 2 && game_state <= 4; }

// Step 2: a long silence empties the duplicate filter; a lower packet number after it means
// the game restarted, and everything of the old session is forgotten.
void apply_silence_rule(Ams2ParserState& s, const Ams2Header& header, double elapsed_ms) {
  // The first datagram has no earlier one to measure from. A gap exactly equal to kAms2SilenceMs
  // already counts as silence.
  if (!s.received || !(elapsed_ms - s.last_datagram_ms >= kAms2SilenceMs)) return;
  s.seen.clear();
  // A number that has not gone back means the same game merely paused its sending, so the session
  // is kept.
  if (!s.newest_packet_number ||
      ams2_serial_diff(header.packet_number, *s.newest_packet_number) >= 0)
    return;
  // reset_ams2_session keeps the track, the game state and the player's vehicle, so they are
  // cleared here as well. Otherwise the next race definition, game state or vehicle name would
  // differ from the old value and start a second session.
  reset_ams2_session(s);
  s.track_name.clear();
  s.track_length_m = 0.0;
  s.game_state.reset();
  s.session_state.reset();
  s.local_participant.reset();
  s.player_vehicle_name.reset();
  // Cleared so that parse_ams2_packet takes this lower number as the newest; compared with the old
  // one it would be ignored.
  s.newest_packet_number.reset();
}

// Step 4: whether the packet is new (and records it) or a duplicate or older one.
bool passes_duplicate_filter(Ams2ParserState& s, const Ams2Header& header) {
  // Each packet type has its own entry, as category numbers are compared only within a type.
  const auto type = static_cast<std::uint8_t>(header.type);
  const auto found = s.seen.find(type);
  if (found == s.seen.end()) {
    s.seen[type].category_number = header.category_number;
    s.seen[type].partial_indexes.set(header.partial_index);
    return true;
  }
  Ams2SeenPackets& entry = found->second;
  // Parts of one update share a category number and differ in partial index. With category 10,
  // parts 1 and 2 both pass, while a second part 1 is dropped.
  if (entry.category_number == header.category_number) {
    if (entry.partial_indexes.test(header.partial_index)) return false;
    entry.partial_indexes.set(header.partial_index);
    return true;
  }
  // A newer category starts with an empty set of parts, so its part 1 passes although part 1 of
  // the previous category was seen.
  if (ams2_serial_diff(header.category_number, entry.category_number) > 0) {
    entry.category_number = header.category_number;
    entry.partial_indexes.reset();
    entry.partial_indexes.set(header.partial_index);
    return true;
  }
  return false;
}

// Types 2, 3 and 7: false when the packet belongs to an older participant set (dropped); a
// newer set forgets the lookups and the participants of the old one.
bool accept_participants_timestamp(Ams2ParserState& s, std::uint32_t stamp) {
  // An unknown stamp is simply adopted. The session counter is left alone, so a changed
  // participant set keeps the session key, and timing_data stays false until the next timings
  // packet.
  if (s.participants_changed && *s.participants_changed != stamp) {
    if (ams2_serial_diff(stamp, *s.participants_changed) <= 0) return false;
    clear_ams2_lookups(s);
    s.participants.clear();
    s.lap_change.clear();
    s.timing_data = false;
  }
  s.participants_changed = stamp;
  return true;
}

std::optional<double> finite_or_none(Bytes packet, std::size_t offset) {
  return ams2_finite_f32(packet, offset);
}

// Each half of the track name has a preferred field and a fallback one. Without a location the
// name stays empty, even if there is a variation.
void handle_race_definition(Ams2ParserState& s, Bytes packet) {
  std::string location = read_utf8z(packet, 176, kTextBytes);
  if (location.empty()) location = read_utf8z(packet, 48, kTextBytes);
  std::string variation = read_utf8z(packet, 240, kTextBytes);
  if (variation.empty()) variation = read_utf8z(packet, 112, kTextBytes);
  std::string name;
  if (!location.empty()) name = variation.empty() ? location : location + " \u2014 " + variation;

  const auto length = finite_or_none(packet, 44);
  const bool same_length = length && s.track_length_m && *length == *s.track_length_m;
  // The first definition only fills in the track. Later ones start a new session if the name or
  // length differs, and a missing length counts as different.
  if (!s.track_name.empty() && (name != s.track_name || !same_length)) reset_ams2_session(s);
  s.track_name = std::move(name);
  s.track_length_m = length;
  // Must come after the reset above, which clears the player's fastest lap.
  s.player_fastest_lap_s = finite_or_none(packet, 16);
  s.laps_in_event = std::max<std::int32_t>(ams2_number<std::int16_t>(packet, 304), 0);
}

// The size check keeps a short packet from passing as stamp 0. Names and indexes are parallel
// arrays: entry 2 has its name at byte 144 and its index at 1108. Index -1 marks an entry without
// a participant.
void handle_participants(Ams2ParserState& s, Bytes packet) {
  if (packet.size() < 16 ||
      !accept_participants_timestamp(s, ams2_number<std::uint32_t>(packet, 12)))
    return;
  for (std::size_t k = 0; k < kAms2NameEntries; ++k) {
    const auto index = ams2_read<std::int16_t>(packet, 1104 + 2 * k).value_or(-1);
    if (index != -1) store_name(s.driver_name, index, packet, 16 + kTextBytes * k);
  }
}

// The result points into the list and is valid only until that list changes.
const Ams2Participant* first_active(const std::vector<Ams2Participant>& list, std::int16_t index) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const Ams2Participant& p) {
    return p.active && p.participant_index == index;
  });
  return found == list.end() ? nullptr : &*found;
}

// Replaces the participant list and notes when each car's lap changed. Restart detection comes
// before the new records are stored, because it compares them with the old ones.
void handle_timings(Ams2ParserState& s, Bytes packet, const Ams2Header& header) {
  const auto stamp = ams2_number<std::uint32_t>(packet, 13);
  if (packet.size() < 17 || !accept_participants_timestamp(s, stamp)) return;
  std::vector<Ams2Participant> records = read_ams2_timing_records(packet);

  // The local participant's index follows the last record: 33 + 32 × 32 = 1057. A packet too short
  // to hold it gives none.
  const auto local = packet.size() >= kAms2TimingsShortSize
                         ? ams2_read<std::int16_t>(packet, 1057).value_or(-1)
                         : std::int16_t{-1};
  s.local_participant = local != -1 ? std::optional<std::int16_t>(local) : std::nullopt;
  if (s.local_participant) {
    const Ams2Participant* stored = first_active(s.participants, local);
    const Ams2Participant* now = stored ? first_active(records, local) : nullptr;
    // The local car's lap going down during play, such as from 5 to 1, means the event was
    // restarted.
    if (now && now->current_lap < stored->current_lap && s.game_state && in_play(*s.game_state)) {
      reset_ams2_session(s);
      // The reset erased the stamp just accepted. Putting it back keeps packets of an older
      // participant set from being adopted.
      s.participants_changed = stamp;
    }
  }

  // Set after the possible reset, which turns it off.
  s.timing_data = true;
  s.last_timings_ms = s.current_datagram_ms;
  ++s.timings_count;
  // Clamped to the records a timings packet holds.
  s.participant_count = std::clamp<std::int32_t>(ams2_number<std::int8_t>(packet, 12), 0,
                                                 static_cast<std::int32_t>(kAms2TimingRecords));
  s.event_time_remaining_s = finite_or_none(packet, 17);
  s.split_ahead_s = finite_or_none(packet, 21);
  s.split_behind_s = finite_or_none(packet, 25);
  s.participants = std::move(records);
  // Only a changed lap updates the entry, so it keeps the number of the packet that first showed
  // the lap. official_last_lap compares the time statistics with that number.
  for (const Ams2Participant& p : s.participants) {
    if (!p.active) continue;
    const Ams2LapChange* known = s.lap_change.find(p.participant_index);
    if (known && known->current_lap == p.current_lap) continue;
    s.lap_change[p.participant_index] = {p.current_lap, header.packet_number};
  }
  // Needs the new list in place, as it looks up the local car's vehicle there.
  check_ams2_player_vehicle(s);
}

// Byte 14 packs two values: the low three bits are the game state, the high four the session
// state. 0x52 gives game 2 and session 5. 0x42 also gives session 5, because 4 is treated as 5, so
// moving between them starts no new session.
void handle_game_state(Ams2ParserState& s, Bytes packet) {
  const auto byte14 = ams2_number<std::uint8_t>(packet, 14);
  const auto game = static_cast<std::uint8_t>(byte14 & 7);
  std::optional<std::uint8_t> session;
  if (byte14 >= 16) session = static_cast<std::uint8_t>(byte14 >> 4 == 4 ? 5 : byte14 >> 4);

  // Compares with the old states before they are overwritten below. The else allows at most one
  // reset per packet, even if the session changes and play ends together.
  if (s.session_state && session && *session != *s.session_state)
    reset_ams2_session(s);
  else if (s.game_state && in_play(*s.game_state) && (game <= 1 || game == 5))
    reset_ams2_session(s);
  s.game_state = game;
  s.session_state = session;
  s.ambient_temperature_c = ams2_number<std::int8_t>(packet, 15);
  s.track_temperature_c = ams2_number<std::int8_t>(packet, 16);
  s.rain_pct = ams2_number<std::uint8_t>(packet, 17) * 100.0 / 255.0;
}

// Updates lap times for as many records as the last timings packet counted participants.
void handle_time_stats(Ams2ParserState& s, Bytes packet, const Ams2Header& header) {
  if (packet.size() < 16 ||
      !accept_participants_timestamp(s, ams2_number<std::uint32_t>(packet, 12)))
    return;
  const auto count = static_cast<std::size_t>(s.participant_count);  // 0..32
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = 16 + 32 * k;
    const auto index = ams2_read<std::int16_t>(packet, at + 28).value_or(-1);
    const auto fastest = finite_or_none(packet, at);
    const auto last = finite_or_none(packet, at + 4);
    // A time that isn't finite removes the stored one, so an outdated lap time can't remain.
    if (fastest)
      s.best_lap_s[index] = *fastest;
    else
      s.best_lap_s.erase(index);
    if (last)
      s.last_lap_s[index] = *last;
    else
      s.last_lap_s.erase(index);
    // Records how recent these times are, for official_last_lap.
    s.statistics[index] = header.packet_number;
  }
}

// Each entry takes 72 bytes, with the index at its start and the 64-byte name 8 bytes in.
void handle_vehicle_names(Ams2ParserState& s, Bytes packet) {
  if (packet.size() != kAms2VehicleNamesSize) return;  // the longer form is not read
  for (std::size_t k = 0; k < kAms2NameEntries; ++k) {
    const std::size_t at = 12 + 72 * k;
    const auto index = ams2_read<std::int16_t>(packet, at).value_or(-1);
    if (index != -1) store_name(s.vehicle_name, index, packet, at + 8);
  }
  // The player's vehicle name may arrive after the timings that refer to it, so the check runs
  // from both packets.
  check_ams2_player_vehicle(s);
}

}  // namespace

// Leaves the participants and the session counter alone, so accept_participants_timestamp can use
// it without starting a session.
void clear_ams2_lookups(Ams2ParserState& state) {
  state.driver_name.clear();
  state.vehicle_name.clear();
  state.last_lap_s.clear();
  state.best_lap_s.clear();
  state.statistics.clear();
  state.player_fastest_lap_s.reset();
}

// Track, game state, player vehicle and duplicate filter survive; only apply_silence_rule clears
// those.
void reset_ams2_session(Ams2ParserState& state) {
  ++state.session_counter;
  state.participants.clear();
  state.timing_data = false;
  state.lap_change.clear();
  clear_ams2_lookups(state);
  state.participants_changed.reset();
}

// Does nothing until the local participant, its vehicle index and that vehicle's name are all
// known.
void check_ams2_player_vehicle(Ams2ParserState& state) {
  if (state.participants.empty() || !state.local_participant) return;
  const Ams2Participant* player = first_active(state.participants, *state.local_participant);
  if (!player || !player->vehicle_index) return;
  const std::string* found = state.vehicle_name.find(*player->vehicle_index);
  if (!found || state.player_vehicle_name == *found) return;
  // Copied first: the reset below empties the map.
  std::string name = *found;
  // The first name seen is only recorded. A reset here also drops the participants, which return
  // with the next timings packet.
  if (state.player_vehicle_name) reset_ams2_session(state);
  state.player_vehicle_name = std::move(name);
}

// Rejects a bad header before touching the state. The silence rule must run before the clock is
// updated, since it measures from the previous datagram. Duplicates still refresh the clock and
// the newest number, but go no further.
std::optional<GameFrame> parse_ams2_packet(Ams2ParserState& state,
                                           std::span<const std::uint8_t> datagram,
                                           double elapsed_ms) {
  const auto header = ams2_packet_header(datagram);
  if (!header) return std::nullopt;

  apply_silence_rule(state, *header, elapsed_ms);
  state.received = true;
  state.last_datagram_ms = elapsed_ms;
  state.current_datagram_ms = elapsed_ms;
  if (!state.newest_packet_number ||
      ams2_serial_diff(header->packet_number, *state.newest_packet_number) > 0)
    state.newest_packet_number = header->packet_number;
  if (!passes_duplicate_filter(state, *header)) return std::nullopt;

  switch (header->type) {
    case Ams2PacketType::Telemetry: return build_ams2_frame(state, datagram);
    case Ams2PacketType::RaceDefinition: handle_race_definition(state, datagram); break;
    case Ams2PacketType::Participants: handle_participants(state, datagram); break;
    case Ams2PacketType::Timings: handle_timings(state, datagram, *header); break;
    case Ams2PacketType::GameState: handle_game_state(state, datagram); break;
    case Ams2PacketType::TimeStats: handle_time_stats(state, datagram, *header); break;
    case Ams2PacketType::VehicleNames: handle_vehicle_names(state, datagram); break;
  }
  return std::nullopt;
}

}  // namespace varnell_core::games::ams2
