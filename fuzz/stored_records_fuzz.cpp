// Any bytes as each stored record text (lap summary, standings list, session event, race
// observation and update, ranking payload, saved and session setup): every reader either
// refuses with a message or gives a record whose written text reads back to the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/standings_json.h"
#include "round_trip.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/ranking/lap_ranking_record.h"
#include "storage/setups/setup_records.h"

using namespace varnell_core;

namespace {

// The setup readers refuse texts beyond their cap before parsing.
template <class Read, class Write>
void check(std::string_view text, Read read, Write write) {
  varnell_fuzz::check_text_settles(text, read, write, storage::setups::kMaxSetupDataBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, session::records::deserialize_lap_summary, session::records::serialize_lap_summary);
  check(
      text, [](std::string_view t) { return model::read_car_standings(t); },
      model::standings_list_json);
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
