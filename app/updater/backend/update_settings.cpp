/*
 * Judges whether the settings allow updates, fills in the address of the release check and
 * overlays settings read from JSON, all as functions that keep no state and can be called in any
 * order.
 */
#include "app/updater/backend/update_settings.h"

#include <array>

#include "json/json.h"

namespace varnell_app::updater::backend {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

// The search resumes after the inserted text, so a value that itself contains `from` is not
// replaced again and the loop ends. `from` must not be empty, since an empty string is found at
// every position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::optional<std::string_view> unsupported_reason(const UpdateSettings& settings) {
  // Tested first, so settings that lack both the endpoint and the installer give "development",
  // not "package".
  if (settings.endpoint.empty() || settings.publicKey.empty()) return "development";
  if (settings.installer.empty()) return "package";
  return std::nullopt;
}

std::string release_check_url(const UpdateSettings& settings, std::string_view current_version) {
  std::string url = settings.endpoint;
  replace_all(url, "{{target}}", "linux");
  replace_all(url, "{{arch}}", "x86_64");
  replace_all(url, "{{current_version}}", current_version);
  return url;
}

varnell_core::Result<UpdateSettings> read_update_config(std::string_view text,
                                                        UpdateSettings base) {
  // Unknown keys are refused, so a new setting needs its name here as well as its read below.
  static constexpr std::array<std::string_view, 7> kKeys = {
      "endpoint", "publicKey", "makerHost", "artifact", "installer", "maxBytes", "caFile"};
  auto read = [&base](const json::Node& node) {
    const json::Fields f(node, kKeys, "the update config", json::UnknownKeys::Refuse);
    UpdateSettings s = base;
    s.endpoint = f.or_default("endpoint", json::as_string, s.endpoint);
    s.publicKey = f.or_default("publicKey", json::as_string, s.publicKey);
    s.makerHost = f.or_default("makerHost", json::as_string, s.makerHost);
    s.artifact = f.or_default("artifact", json::as_string, s.artifact);
    s.installer = f.or_default("installer", json::as_string, s.installer);
    s.maxBytes = f.or_default("maxBytes", json::as_u64, s.maxBytes);
    s.caFile = f.or_default("caFile", json::as_string, s.caFile);
    return s;
  };
  auto settings = json::read_text(text, read);
  if (!settings) return fail("invalid update config: " + json::json_error_text(settings.error()));
  return std::move(*settings);
}

}  // namespace varnell_app::updater::backend
