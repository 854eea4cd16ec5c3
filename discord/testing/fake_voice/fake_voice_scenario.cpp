#include "discord/testing/fake_voice/fake_voice.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_voice {

namespace json = varnell_core::json;
using varnell_core::fail;

varnell_core::Result<FakeVoiceScenario> read_fake_voice_scenario(const json::Value& voice) {
  if (!voice.is_object()) return fail(std::string("scenario: \"voice\" is an object"));
  FakeVoiceScenario scenario;
  const auto ms = [](const json::Value& v) -> std::optional<std::chrono::milliseconds> {
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 600'000) return std::nullopt;
    return std::chrono::milliseconds(v.get<std::uint64_t>());
  };
  for (const auto& [key, v] : voice.items()) {
    const std::string bad = "scenario: voice: bad \"" + key + "\"";
    if (key == "modes" && v.is_array()) {
      scenario.modes.clear();
      for (const auto& mode : v) {
        if (!mode.is_string()) return fail(bad);
        scenario.modes.push_back(mode.get<std::string>());
      }
    } else if (key == "withholdReady" && v.is_boolean()) {
      scenario.withhold_ready = v.get<bool>();
    } else if (key == "closeEveryAttempt" && v.is_boolean()) {
      scenario.close_every_attempt = v.get<bool>();
    } else if (key == "closeCode" && v.is_number_unsigned() && v.get<std::uint64_t>() >= 1000 &&
               v.get<std::uint64_t>() <= 4999) {
      scenario.close_code = static_cast<std::uint16_t>(v.get<std::uint64_t>());
    } else if (key == "closeAfterMs" && ms(v)) {
      scenario.close_after = ms(v);
    } else if (key == "dropAfterMs" && ms(v)) {
      scenario.drop_after = ms(v);
    } else if (key == "heartbeatMs" && ms(v) && ms(v)->count() > 0) {
      scenario.heartbeat_interval_ms = static_cast<std::uint32_t>(ms(v)->count());
    } else {
      return fail(bad);
    }
  }
  return scenario;
}

std::vector<std::uint8_t> fake_voice_key() {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  return key;
}

}  // namespace varnell_discord::testing::fake_voice
