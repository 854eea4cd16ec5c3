// The typed parameter records of the session library, progress, comparison and training
// goal requests,
// read from a parsed value: byte 0 picks the reader, the rest is the JSON text (a text that
// does not parse is passed as a JSON string, as the bridge would hand it on). Every reader
// either gives a record or refuses with a text.
#include <cstdint>
#include <cstdlib>

#include "bridge/comparison_requests.h"
#include "json/json.h"
#include "record_input.h"
#include "storage/history/session_query.h"
#include "storage/laps/lap_pick.h"
#include "storage/library/session_patch.h"
#include "storage/progress/progress_query.h"
#include "training/goal_params.h"

namespace json = varnell_core::json;
namespace storage = varnell_core::storage;

namespace {

template <class R>
void refusal_has_text(const R& result) {
  if (!result && result.error().empty()) std::abort();
}

// A record reader run through the kit, as the requests' record_param does.
template <class F>
void read_record(const json::Value& value, F&& read) {
  auto record = json::read_value(value, read);
  if (!record && json::json_error_text(record.error()).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::record_input(data, size);
  if (!input) return 0;
  const json::Value& value = input->value;
  switch (input->pick % 8) {
    case 0: refusal_has_text(storage::history::parse_session_query(value)); break;
    case 1: read_record(value, storage::history::parse_history_filters); break;
    case 2: read_record(value, storage::library::read_session_patch); break;
    case 3: refusal_has_text(storage::progress::parse_progress_query(value)); break;
    case 4: {
      auto pick = storage::laps::read_lap_pick(value);
      refusal_has_text(pick);
      if (pick) (void)storage::laps::lap_pick_is_usable(*pick);
      break;
    }
    case 6: refusal_has_text(varnell_core::training::parse_create_goal(value)); break;
    case 7: refusal_has_text(varnell_core::training::parse_goal_patch(value)); break;
    default: {
      auto query = varnell_core::bridge::read_comparison_query(value);
      refusal_has_text(query);
      if (query) {
        (void)storage::laps::lap_pick_is_usable(query->a);
        (void)storage::laps::lap_pick_is_usable(query->b);
      }
    }
  }
  return 0;
}
