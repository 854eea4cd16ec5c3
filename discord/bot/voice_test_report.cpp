/*
 * Turns a filled-in voice test report into its JSON answer, leaving out members that hold no
 * value, with a shortcut for answers that carry nothing but a failed step.
 */
#include "discord/bot/voice_test_report.h"

#include <cmath>

namespace varnell_discord::bot {

VoiceTestReport failed_voice_test(std::string_view step) {
  VoiceTestReport report;
  report.step = step;
  return report;
}

varnell_core::json::Value voice_test_report_json(const VoiceTestReport& report) {
  // The object keeps its keys sorted, which is the order the report promises.
  varnell_core::json::Value out = varnell_core::json::Value::object();
  out["ok"] = report.ok;
  out["step"] = report.step;
  if (report.clipBytes) out["clipBytes"] = *report.clipBytes;
  if (report.connected) out["connected"] = *report.connected;
  if (report.error) out["error"] = *report.error;
  if (report.positionMs) out["positionMs"] = *report.positionMs;
  if (report.mode) out["mode"] = *report.mode;
  if (report.ready) out["ready"] = *report.ready;
  if (report.volume) {
    // JSON has no NaN or infinity, so such a volume is shown as null rather than left out; a
    // finite 0.5f becomes 0.5.
    if (std::isfinite(*report.volume))
      out["volume"] = static_cast<double>(*report.volume);
    else
      out["volume"] = nullptr;
  }
  return out;
}

}  // namespace varnell_discord::bot
