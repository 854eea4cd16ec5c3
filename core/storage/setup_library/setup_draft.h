#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "storage/setups/setup_records.h"

// The parameters of `setup_save`: what the driver asks to store, before the library fills
// in the rest from the session. Pure; any thread.
namespace varnell_core::storage::setup_library {

// Members keep their JSON keys.
struct SetupDraft {
  std::string sessionId;  // the own live session the setup is taken from
  std::string name;       // stored trimmed
  std::string notes;      // stored unchanged
  bool trackSpecific = false;
  std::vector<setups::SetupParameter> parameters;  // in the order given

  bool operator==(const SetupDraft&) const = default;
};

// Exactly `sessionId`, `name`, `notes`, `trackSpecific` and `parameters`, all required, each
// parameter exactly `key`, `value` and `unit` (or arrays of the values in that order); an
// unknown, missing, repeated or mistyped member fails with the JSON reader's message.
SetupDraft read_setup_draft(const json::Node& node);
Result<SetupDraft> parse_setup_draft(const json::Value& params);

}  // namespace varnell_core::storage::setup_library
