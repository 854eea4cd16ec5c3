#include "bridge/log_requests.h"

#include "bridge/params.h"
#include "log/log.h"
#include "util/unicode.h"

namespace varnell_core::bridge {

Result<json::Value> log_request(const Request& request) {
  const std::string_view level_text = text_param_view(request.params, "level");
  const log::Level level = level_text == "error"  ? log::Level::Error
                           : level_text == "warn" ? log::Level::Warn
                                                  : log::Level::Info;
  log::write(level, kUiLogTarget,
             util::cut_chars(text_param_view(request.params, "message"), kMaxUiLogChars));
  return json::Value(nullptr);
}

}  // namespace varnell_core::bridge
