// The lap summary readers: byte 0 picks the text reader, the value reader or the setup list
// readers (the value reader and the "car.setup" text reader); the rest is the text (see
// record_input.h). A summary that reads is written and reads back to the same text, by
// either reader; a setup list likewise.
#include <cstdint>

#include "games/pipeline/setup_items.h"
#include "json/json.h"
#include "model/setup_item_json.h"
#include "record_input.h"
#include "round_trip.h"
#include "session/records/lap_summary.h"

namespace model = varnell_core::model;

namespace json = varnell_core::json;
namespace records = varnell_core::session::records;

namespace {

// The value form of a summary reads back to the summary's text.
void value_form_reads_back(const records::LapSummary& summary) {
  const std::string text = records::serialize_lap_summary(summary);
  auto again = records::deserialize_lap_summary_value(records::lap_summary_value(summary));
  if (!again || records::serialize_lap_summary(*again) != text) __builtin_trap();
}

void setup_items(const json::Value& value) {
  auto items = model::read_setup_items(value);
  if (!items || !*items) return;
  const std::string written = model::write_setup_item_list(**items);
  auto parsed = json::parse(written);
  if (!parsed) __builtin_trap();
  auto again = model::read_setup_items(*parsed);
  if (!again || !*again || model::write_setup_item_list(**again) != written) __builtin_trap();
}

// The "car.setup" text reader: a list it gives is never empty and reads back through it.
void car_setup_text(std::string_view text) {
  auto items = varnell_core::games::pipeline::parse_setup_items(text);
  if (!items) return;
  if (items->empty()) __builtin_trap();
  auto again =
      varnell_core::games::pipeline::parse_setup_items(model::write_setup_item_list(*items));
  if (!again || model::write_setup_item_list(*again) != model::write_setup_item_list(*items))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = varnell_fuzz::record_input(data, size);
  if (!input) return 0;
  switch (input->pick % 3) {
    case 0: {
      varnell_fuzz::check_text_settles(input->text, records::deserialize_lap_summary,
                                       records::serialize_lap_summary);
      if (auto summary = records::deserialize_lap_summary(input->text))
        value_form_reads_back(*summary);
      break;
    }
    case 1: {
      auto summary = records::deserialize_lap_summary_value(input->value);
      if (!summary) break;
      varnell_fuzz::check_text_settles(records::serialize_lap_summary(*summary),
                                       records::deserialize_lap_summary,
                                       records::serialize_lap_summary);
      value_form_reads_back(*summary);
      break;
    }
    default: setup_items(input->value); car_setup_text(input->text);
  }
  return 0;
}
