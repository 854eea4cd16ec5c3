#pragma once

// The voice test's answer: one JSON object whose members come in ascending order of their
// names ("clipBytes", "connected", "error", "mode", "ok", "positionMs", "ready", "step",
// "volume"); `ok` and `step` always, the others only for the steps that reach the track.
// The web interface shows every member by name, so the report is passed through unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace varnell_discord::bot {

struct VoiceTestReport {
  bool ok = false;
  // "notRunning", "runtime", "noAnswer" (the caller's side), "notInCall", "clipMissing",
  // "noCall", "trackGone", "playing" or "notPlaying" (the bot's side).
  std::string step;
  std::optional<std::uint64_t> clipBytes;
  std::optional<bool> connected;
  std::optional<std::string> error;  // "trackGone" only
  // "playing" and "notPlaying" only: the position in whole ms, the play mode and readiness in
  // their debug forms, and the track's 32-bit volume widened (null when it is not finite).
  std::optional<std::uint64_t> positionMs;
  std::optional<std::string> mode;
  std::optional<std::string> ready;
  std::optional<float> volume;
};

// {"ok":false,"step":STEP}
VoiceTestReport failed_voice_test(std::string_view step);

varnell_core::json::Value voice_test_report_json(const VoiceTestReport& report);

}  // namespace varnell_discord::bot
