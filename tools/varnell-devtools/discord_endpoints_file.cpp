/*
 * Turns a small JSON file into the addresses a Discord client connects to, in one pass that stops
 * at the first failure. The certificate text comes from a second file that the first one names.
 * The loopback check runs last, on the filled struct, so a caller gets either endpoints that
 * passed it or an error.
 */
#include "discord_endpoints_file.h"

#include <optional>
#include <string_view>
#include <utility>

#include "input_text.h"
#include "json/json.h"

namespace varnell_devtools {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {
constexpr std::size_t kMaxDiscordEndpointsBytes = 1u << 20;
}  // namespace

varnell_core::Result<varnell_discord::rest::DiscordEndpoints> read_discord_endpoints(
    const std::string& path) {
  const auto text = read_file_text(path, kMaxDiscordEndpointsBytes);
  if (!text) return fail(text.error());
  auto parsed = json::parse(*text);
  if (!parsed) return fail(path + ": " + json::json_error_text(parsed.error()));
  const json::Value& root = *parsed;
  varnell_discord::rest::DiscordEndpoints endpoints;
  // A root that is no object, a missing key and a value that is no string all give nullopt, so one
  // test below covers them.
  const auto text_of = [&root](std::string_view key) -> std::optional<std::string> {
    if (!root.is_object() || !root.contains(key) || !root.at(key).is_string()) return std::nullopt;
    return root.at(key).get<std::string>();
  };
  const auto rest = text_of("rest");
  const auto gateway = text_of("gateway");
  const auto web = text_of("web");
  if (!rest || !gateway || !web)
    return fail(path + ": expected the texts \"rest\", \"gateway\" and \"web\"");
  endpoints.rest = *rest;
  endpoints.gateway = *gateway;
  endpoints.web = *web;
  // Optional: otherwise extra_ca stays as constructed. The path is passed on as written, not
  // joined to the folder of `path`.
  if (const auto ca = text_of("ca")) {
    auto pem = read_file_text(*ca, kMaxDiscordEndpointsBytes);
    if (!pem) return fail(pem.error());
    endpoints.extra_ca = std::move(*pem);
  }
  if (!varnell_discord::rest::endpoints_on_loopback(endpoints))
    return fail(std::string("endpoints must be on loopback"));
  return endpoints;
}

}  // namespace varnell_devtools
