// The lap ranking record of an outbox payload: byte 0 picks the text reader (bit 0 clear)
// or the value reader; the rest is the payload (see record_input.h). A record that reads
// is written, reads back to the same record and its text settles.
#include <cstdint>

#include "json/json.h"
#include "record_input.h"
#include "round_trip.h"
#include "storage/ranking/lap_ranking_record.h"

namespace json = varnell_core::json;
namespace ranking = varnell_core::storage::ranking;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::record_input(data, size);
  if (!input) return 0;
  std::optional<ranking::LapRankingRecord> record;
  if (input->pick & 1) {
    auto read = json::read_value(input->value, ranking::read_lap_ranking_record);
    if (!read && json::json_error_text(read.error()).empty()) __builtin_trap();
    if (read) record = std::move(read).value();
  } else if (auto read = ranking::parse_lap_ranking_record(input->text)) {
    record = std::move(read).value();
  }
  if (!record) return 0;
  const std::string written = ranking::serialize_lap_ranking_record(*record);
  auto again = ranking::parse_lap_ranking_record(written);
  if (!again || ranking::serialize_lap_ranking_record(*again) != written) __builtin_trap();
  varnell_fuzz::check_text_settles(written, ranking::parse_lap_ranking_record,
                                   ranking::serialize_lap_ranking_record);
  return 0;
}
