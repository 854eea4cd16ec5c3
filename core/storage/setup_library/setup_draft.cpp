#include "storage/setup_library/setup_draft.h"

#include <array>
#include <string_view>

#include "json/record.h"

namespace varnell_core::storage::setup_library {

namespace {

constexpr std::array<std::string_view, 5> kDraftKeys = {"sessionId", "name", "notes",
                                                        "trackSpecific", "parameters"};
constexpr json::RecordShape kDraftShape{"struct SetupDraft", kDraftKeys, json::ArrayLength::Exact,
                                        json::UnknownKeys::Refuse};

}  // namespace

SetupDraft read_setup_draft(const json::Node& node) {
  const json::Record r(node, kDraftShape);
  SetupDraft d;
  r.read(0, d.sessionId, json::as_string);
  r.read(1, d.name, json::as_string);
  r.read(2, d.notes, json::as_string);
  r.read(3, d.trackSpecific, json::as_bool);
  r.read(4, d.parameters, setups::read_setup_parameters);
  r.require({0, 1, 2, 3, 4});
  return d;
}

Result<SetupDraft> parse_setup_draft(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_setup_draft));
}

}  // namespace varnell_core::storage::setup_library
