#include "discord/testing/fake_discord/fake_discord.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_discord {

namespace json = varnell_core::json;
using varnell_core::fail;

varnell_core::Result<FakeScenario> read_fake_scenario(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return fail("scenario: " + json::json_error_text(parsed.error()));
  const json::Value& root = *parsed;
  if (!root.is_object() || !root.contains("rest") || !root.at("rest").is_object())
    return fail(std::string("scenario: expected {\"rest\":{PATH:{…}}}"));
  FakeScenario scenario;
  for (const auto& [path, reply_value] : root.at("rest").items()) {
    const std::string where = "scenario: " + path + ": ";
    if (path.empty() || path.front() != '/') return fail(where + "a path begins with /");
    if (!reply_value.is_object()) return fail(where + "expected an object");
    FakeReply reply;
    for (const auto& [key, v] : reply_value.items()) {
      if (key == "status" && v.is_number_unsigned() && v.get<std::uint64_t>() >= 100 &&
          v.get<std::uint64_t>() <= 599) {
        reply.status = static_cast<unsigned>(v.get<std::uint64_t>());
      } else if (key == "body") {
        reply.body = json::dump(v);
      } else if (key == "bodyText" && v.is_string()) {
        reply.body = v.get<std::string>();
      } else if (key == "headDelayMs" && v.is_number_unsigned() &&
                 v.get<std::uint64_t>() <= 600'000) {
        reply.head_delay = std::chrono::milliseconds(v.get<std::uint64_t>());
      } else if (key == "stallBody" && v.is_boolean()) {
        reply.stall_body = v.get<bool>();
      } else if (key == "close" && v.is_boolean()) {
        reply.close = v.get<bool>();
      } else {
        return fail(where + "bad \"" + key + "\"");
      }
    }
    scenario[path] = std::move(reply);
  }
  return scenario;
}

}  // namespace varnell_discord::testing::fake_discord
