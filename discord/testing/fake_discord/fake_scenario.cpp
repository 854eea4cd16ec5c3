/*
 * Turns the JSON text of a scenario file into the settings the fake runs on. The two readers are
 * independent: each parses the whole text and takes its own part, "rest" being required by the one
 * and "gateway" optional for the other. Within a reply or the gateway object, an unknown key, a
 * wrong type or a number out of range fails the whole read with an error naming the key, so a
 * misspelt setting cannot pass as a default.
 */
#include <charconv>
#include <optional>
#include <string>

#include "discord/testing/fake_discord/fake_discord.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_discord {

namespace json = varnell_core::json;
using varnell_core::fail;

// Each key is tested together with its type and range, so a known key with a bad value falls
// through to the same error as an unknown one: status 600 under /x gives: scenario: /x: bad
// "status".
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
      // The type is checked before the number is taken, and the range of 100 to 599 makes the cast
      // to unsigned lossless.
      if (key == "status" && v.is_number_unsigned() && v.get<std::uint64_t>() >= 100 &&
          v.get<std::uint64_t>() <= 599) {
        reply.status = static_cast<unsigned>(v.get<std::uint64_t>());
      } else if (key == "body") {
        // A JSON string keeps its quotes here, while "bodyText" sends the bare characters. Both
        // write the same field, so the one read last stays.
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

namespace varnell_discord::testing::fake_discord {

namespace {

// Gives nothing for a negative number, a fraction, another type or a value above `most`; `most`
// itself passes. Callers that need a lower bound check it themselves.
std::optional<std::uint64_t> whole(const json::Value& v, std::uint64_t most) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > most) return std::nullopt;
  return v.get<std::uint64_t>();
}

varnell_core::Result<FakeGatewayEvent> event_of(const json::Value& v) {
  if (!v.is_object() || !v.contains("t") || !v.at("t").is_string() || !v.contains("d"))
    return fail(
        std::string("scenario: gateway: an event is {\"atMs\"|\"afterJoinMs\",\"t\",\"d\"}"));
  FakeGatewayEvent event;
  event.type = v.at("t").get<std::string>();
  // Kept as text because the gateway splices it into the dispatch frame as it is.
  event.data = json::dump(v.at("d"));
  const bool after_join = v.contains("afterJoinMs");
  const auto at = whole(v.contains("atMs") ? v.at("atMs")
                        : after_join       ? v.at("afterJoinMs")
                                           : json::Value(0),
                        600'000);
  // "t" and "d" are required, so three keys leave room for one time: both times make four and are
  // refused, and "t" and "d" alone make two.
  if (!at || v.size() != 3) return fail(std::string("scenario: gateway: bad event timing"));
  event.at = std::chrono::milliseconds(*at);
  event.after_join = after_join;
  return event;
}

// The forms are tried in the order close, drop, op, and the first that fits decides. "drop" counts
// only when true; false goes on to the op tests.
varnell_core::Result<FakeGatewayAction> action_of(const json::Value& v) {
  const std::string bad = "scenario: gateway: an action is {\"atMs\",\"close\"|\"drop\"|\"op\"}";
  if (!v.is_object() || !v.contains("atMs")) return fail(bad);
  const auto at = whole(v.at("atMs"), 600'000);
  if (!at) return fail(bad);
  FakeGatewayAction action;
  action.at = std::chrono::milliseconds(*at);
  if (v.contains("close")) {
    const auto code = whole(v.at("close"), 4999);
    // With the upper bound above, codes 1000 to 4999 pass, which also fit the 16-bit field.
    if (!code || *code < 1000) return fail(bad);
    action.kind = FakeGatewayAction::Kind::Close;
    action.code = static_cast<std::uint16_t>(*code);
  } else if (v.contains("drop") && v.at("drop") == json::Value(true)) {
    action.kind = FakeGatewayAction::Kind::Drop;
  } else if (v.contains("op") && v.at("op") == json::Value(7)) {
    action.kind = FakeGatewayAction::Kind::Reconnect;
  } else if (v.contains("op") && v.at("op") == json::Value(9)) {
    action.kind = FakeGatewayAction::Kind::InvalidSession;
    // An absent "resumable", or any value but true, means false.
    action.resumable = v.contains("resumable") && v.at("resumable") == json::Value(true);
  } else {
    return fail(bad);
  }
  return action;
}

}  // namespace

varnell_core::Result<FakeGatewayScenario> read_fake_gateway_scenario(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return fail("scenario: " + json::json_error_text(parsed.error()));
  FakeGatewayScenario scenario;
  // Text without the part is no error: the scenario keeps its defaults, as it does for each key
  // left out below.
  if (!parsed->is_object() || !parsed->contains("gateway")) return scenario;
  const json::Value& root = parsed->at("gateway");
  if (!root.is_object()) return fail(std::string("scenario: \"gateway\" must be an object"));
  for (const auto& [key, v] : root.items()) {
    const std::string bad = "scenario: gateway: bad \"" + key + "\"";
    if (key == "helloIntervalMs") {
      const auto ms = whole(v, 600'000);
      // whole() lets 0 through, so it is refused here.
      if (!ms || *ms == 0) return fail(bad);
      scenario.hello_interval = std::chrono::milliseconds(*ms);
    } else if (key == "userId" && v.is_string()) {
      const std::string id = v.get<std::string>();
      // The id must be all digits and fit 64 bits: "12x" stops at the x, before the end, and is
      // refused, as are an overflow and 0. Writing straight into the scenario is harmless, since a
      // failure discards it.
      const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), scenario.user_id);
      if (error != std::errc() || end != id.data() + id.size() || scenario.user_id == 0)
        return fail(bad);
    } else if (key == "identifyClose") {
      const auto code = whole(v, 4999);
      // An explicit 0 is refused; leaving the key out is the way to have no close.
      if (!code || *code < 1000) return fail(bad);
      scenario.identify_close = static_cast<std::uint16_t>(*code);
    } else if (key == "voiceAnswer" && v.is_string()) {
      const std::string answer = v.get<std::string>();
      if (answer == "both")
        scenario.voice_answer = FakeVoiceAnswer::Both;
      else if (answer == "none")
        scenario.voice_answer = FakeVoiceAnswer::None;
      else if (answer == "state")
        scenario.voice_answer = FakeVoiceAnswer::StateOnly;
      else if (answer == "server")
        scenario.voice_answer = FakeVoiceAnswer::ServerOnly;
      else
        return fail(bad);
    } else if (key == "voiceWithheldJoins") {
      const auto n = whole(v, 1'000'000);
      if (!n) return fail(bad);
      scenario.voice_withheld_joins = static_cast<unsigned>(*n);
    } else if (key == "voiceDelayMs") {
      const auto ms = whole(v, 600'000);
      if (!ms) return fail(bad);
      scenario.voice_delay = std::chrono::milliseconds(*ms);
    } else if (key == "withholdAck") {
      const auto n = whole(v, 1'000'000);
      // 0 is accepted and means that no ack is withheld.
      if (!n) return fail(bad);
      scenario.withhold_ack = static_cast<unsigned>(*n);
    } else if (key == "voiceEndpoint" && v.is_string()) {
      scenario.voice_endpoint = v.get<std::string>();
    } else if (key == "events" && v.is_array()) {
      for (const json::Value& item : v) {
        auto event = event_of(item);
        // The first bad item fails the whole read, with the item's own message.
        if (!event) return fail(std::move(event).error());
        scenario.events.push_back(std::move(*event));
      }
    } else if (key == "actions" && v.is_array()) {
      for (const json::Value& item : v) {
        auto action = action_of(item);
        if (!action) return fail(std::move(action).error());
        scenario.actions.push_back(*action);
      }
    } else {
      // Also reached by a known key with the wrong JSON type, such as "events" given as an object.
      return fail(bad);
    }
  }
  return scenario;
}

}  // namespace varnell_discord::testing::fake_discord
