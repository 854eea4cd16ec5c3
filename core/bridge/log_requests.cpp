#include "bridge/log_requests.h"

#include "bridge/params.h"
#include "bridge/request.h"
#include "log/log.h"
#include "util/unicode.h"

namespace varnell_core::bridge {

namespace {

constexpr std::string_view kUiLogTarget = "gt7::ui";
// Characters (code points, not bytes) of a message that go into the record.
constexpr std::size_t kMaxUiLogChars = 2'000;

// `message` (a string, else empty) cut to kMaxUiLogChars, logged with the target "gt7::ui"
// at error level for `level` "error", warning for "warn" and information for anything else
// (another text, another type, missing). Subject to the sink's filter; answers null either way.
Result<json::Value> log_request(const Request& request) {
  const std::string_view level_text = text_param_view(request.params, "level");
  const log::Level level = level_text == "error"  ? log::Level::Error
                           : level_text == "warn" ? log::Level::Warn
                                                  : log::Level::Info;
  log::write(level, kUiLogTarget,
             util::cut_chars(text_param_view(request.params, "message"), kMaxUiLogChars));
  return json::Value(nullptr);
}

constexpr Method kLogMethods[] = {
    {"log", log_request, {.overlay = Overlay::WithoutEffect}},
};

}  // namespace

std::span<const Method> log_methods() { return kLogMethods; }

}  // namespace varnell_core::bridge
