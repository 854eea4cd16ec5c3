#pragma once

// The updater (app/updater/) is built beside the shell and reaches it through this seam: the
// request router hands it every "updater_…" method, and the main window's `subscribe` sends
// it the current status. Any thread.

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::lib::state {

class UpdaterSeam {
 public:
  virtual ~UpdaterSeam() = default;
  // One "updater_…" request of the window `label`: the answer or the refusal's text.
  virtual varnell_core::Result<varnell_core::json::Value> updater_request(
      std::string_view method, const varnell_core::json::Value& params, std::string_view label) = 0;
  // The `update` event with the current status ({"t":"update","d":…}).
  virtual std::string current_status_event() = 0;
};

}  // namespace varnell_app::lib::state
