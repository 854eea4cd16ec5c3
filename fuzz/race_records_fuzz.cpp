// The race record readers: byte 0 picks the session event, the race observation (with its
// car standings) or the race update (bits 0-1), and whether the text reader or the value
// reader reads it (bit 7); the rest is the text (see record_input.h). A record that reads
// is written and reads back to the same text.
#include <cstdint>
#include <string_view>

#include "json/json.h"
#include "record_input.h"
#include "round_trip.h"
#include "session/records/race_records.h"

namespace json = varnell_core::json;
namespace records = varnell_core::session::records;

namespace {

// The text of a record the value reader took, then its round trip.
template <class ReadNode, class ReadText, class Write>
void check(const varnell_fuzz::RecordInput& input, ReadNode read_node, ReadText read_text,
           Write write) {
  if (!(input.pick & 0x80)) {
    varnell_fuzz::check_text_settles(input.text, read_text, write);
    return;
  }
  auto record = json::read_value(input.value, read_node);
  if (!record) {
    if (json::json_error_text(record.error()).empty()) __builtin_trap();
    return;
  }
  varnell_fuzz::check_text_settles(write(*record), read_text, write);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::record_input(data, size);
  if (!input) return 0;
  switch (input->pick % 3) {
    case 0:
      check(*input, records::read_session_event, records::parse_session_event,
            records::session_event_json);
      break;
    case 1:
      check(*input, records::read_race_observation, records::parse_race_observation,
            records::race_observation_json);
      break;
    default:
      check(*input, records::read_race_update, records::parse_race_update,
            records::race_update_json);
  }
  return 0;
}
