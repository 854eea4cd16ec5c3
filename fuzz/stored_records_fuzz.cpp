// Any bytes as each stored record text (lap summary, standings list, session event, race
// observation and update, ranking payload, saved and session setup): every reader either
// refuses with a message or gives a record whose written text reads back to the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "session/standings/standings_json.h"
#include "storage/ranking/lap_ranking_record.h"
#include "storage/setups/setup_records.h"

using namespace varnell_core;

namespace {

// Written and read again, the text settles after one more round: a value the first write
// normalises (a float beyond the f32 range read as infinity and written null, which reads
// back absent) may change once, never again.
template <class Read, class Write>
void check(std::string_view text, Read read, Write write) {
  auto first = read(text);
  if (!first) return;
  std::string written = write(*first);
  for (int round = 0; round < 2; ++round) {
    if (written.size() > storage::setups::kMaxSetupDataBytes) return;  // the setup cap
    auto again = read(written);
    if (!again) __builtin_trap();
    std::string next = write(*again);
    if (round == 1 && next != written) __builtin_trap();
    written = std::move(next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, session::records::deserialize_lap_summary, session::records::serialize_lap_summary);
  check(
      text, [](std::string_view t) { return session::standings::read_car_standings(t); },
      session::standings::standings_list_json);
  check(text, session::records::parse_session_event, session::records::session_event_json);
  check(text, session::records::parse_race_observation, session::records::race_observation_json);
  check(text, session::records::parse_race_update, session::records::race_update_json);
  check(text, storage::ranking::parse_lap_ranking_record,
        storage::ranking::serialize_lap_ranking_record);
  check(text, storage::setups::parse_saved_setup, [](const storage::setups::SavedSetup& s) {
    return storage::setups::write_saved_setup_json(s);
  });
  check(text, storage::setups::parse_session_setup, storage::setups::write_session_setup_json);
  return 0;
}
