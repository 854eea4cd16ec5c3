/*
 * Reads the "voice" object of a scenario strictly: an unknown key, a wrong type or a value out of
 * range ends the read with an error naming the key, and nothing is clamped or skipped. Keys left
 * out keep the defaults of the structs. The reader walks the object once and hands each entry of
 * "members" to a helper that works the same way, whose error is appended to its own. The fixed
 * session key is also made here.
 */
#include <charconv>
#include <optional>

#include "discord/testing/fake_voice/fake_voice.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_voice {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

constexpr std::size_t kMaxMembers = 16;
constexpr std::uint64_t kMaxSpeechMs = 60'000;

// Both bounds are inclusive; empty means not a number or outside them.
std::optional<double> finite_between(const json::Value& v, double low, double high) {
  if (!v.is_number()) return std::nullopt;
  const double x = v.get<double>();
  if (!(x >= low && x <= high)) return std::nullopt;  // NaN fails too
  return x;
}

// Each branch tests the key and its value together, so a known key with a bad value falls through
// to the same error as an unknown one.
varnell_core::Result<FakeVoiceMember> read_member(const json::Value& member) {
  if (!member.is_object()) return fail(std::string("a member is an object"));
  FakeVoiceMember out;
  bool has_ssrc = false;
  bool has_user = false;
  for (const auto& [key, v] : member.items()) {
    const std::string bad = "bad \"" + key + "\"";
    // The bound is checked on 64 bits before the cast; otherwise 4294967296 would quietly become
    // SSRC 0.
    if (key == "ssrc" && v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu) {
      out.ssrc = static_cast<std::uint32_t>(v.get<std::uint64_t>());
      has_ssrc = true;
    } else if (key == "userId" && v.is_string()) {
      const std::string text = v.get<std::string>();
      std::uint64_t id = 0;
      // from_chars stops at the first character that is no digit, so "12x" parses as 12 without an
      // error; comparing `end` with the text's end is what rejects it.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
      if (error != std::errc() || end != text.data() + text.size() || id == 0) return fail(bad);
      out.user_id = id;
      has_user = true;
    } else if (key == "atMs" && v.is_number_unsigned() && v.get<std::uint64_t>() <= 600'000) {
      out.at = std::chrono::milliseconds(v.get<std::uint64_t>());
    } else if (key == "durationMs" && v.is_number_unsigned() && v.get<std::uint64_t>() >= 20 &&
               v.get<std::uint64_t>() <= kMaxSpeechMs) {
      out.duration = std::chrono::milliseconds(v.get<std::uint64_t>());
    } else if (key == "toneHz" && finite_between(v, 20.0, 20'000.0)) {
      out.tone_hz = *finite_between(v, 20.0, 20'000.0);
    } else if (key == "level" && finite_between(v, 0.0, 1.0)) {
      // The branch asks whether the optional holds a value, not what it is, so a level of 0.0 is
      // accepted.
      out.level = *finite_between(v, 0.0, 1.0);
    } else {
      return fail(bad);
    }
  }
  if (!has_ssrc || !has_user) return fail(std::string("a member needs \"ssrc\" and \"userId\""));
  return out;
}

}  // namespace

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
      // A given list replaces the default modes instead of adding to them.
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
      // Zero passes `ms`, hence the extra check above; the cap of 600,000 fits 32 bits.
      scenario.heartbeat_interval_ms = static_cast<std::uint32_t>(ms(v)->count());
    } else if (key == "members" && v.is_array() && v.size() <= kMaxMembers) {
      for (const auto& member : v) {
        auto read = read_member(member);
        // The errors chain, as in: scenario: voice: bad "members": bad "level".
        if (!read) return fail(bad + ": " + read.error());
        scenario.members.push_back(*read);
      }
    } else {
      return fail(bad);
    }
  }
  return scenario;
}

std::vector<std::uint8_t> fake_voice_key() {
  std::vector<std::uint8_t> key(32);
  // 32 bytes is the key length of both AES-256 and XChaCha20.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  return key;
}

}  // namespace varnell_discord::testing::fake_voice
