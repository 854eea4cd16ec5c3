/*
 * Turns the JSON of a save request into a SetupDraft through one form. Only shape and types are
 * handled here; save_setup later trims the name, orders the parameters and checks the session.
 */
#include "storage/setup_library/setup_draft.h"

#include "json/record_form.h"

namespace varnell_core::storage::setup_library {

namespace {

// The order of the fields decides which value of an array lands in which member.
constexpr json::RecordForm kSetupDraftForm{
    "struct SetupDraft",
    json::kStrictRecord,
    json::required("sessionId", &SetupDraft::sessionId, json::as_string),
    json::required("name", &SetupDraft::name, json::as_string),
    json::required("notes", &SetupDraft::notes, json::as_string),
    json::required("trackSpecific", &SetupDraft::trackSpecific, json::as_bool),
    json::required("parameters", &SetupDraft::parameters, setups::read_setup_parameters)};

}  // namespace

SetupDraft read_setup_draft(const json::Node& node) { return kSetupDraftForm(node); }

Result<SetupDraft> parse_setup_draft(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_setup_draft));
}

}  // namespace varnell_core::storage::setup_library
