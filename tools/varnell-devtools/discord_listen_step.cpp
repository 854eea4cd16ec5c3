/*
 * Installs a callback on the bot that turns each utterance into one JSON line. The step returns
 * its own answer without waiting for speech; the callback captures nothing, so it can run after
 * the step has returned.
 */
#include "discord_listen_step.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "codec/spectrum.h"
#include "codec/wav.h"
#include "json/json.h"
#include "output.h"

namespace varnell_devtools {

namespace json = varnell_core::json;

json::Value utterance_json(const std::vector<float>& samples) {
  const auto spectrum =
      varnell_core::codec::magnitude_spectrum(samples, varnell_core::codec::kSpeechRate);
  json::Value utterance = json::Value::object();
  // Scaling by 10 around the rounding keeps one decimal: 440.04 becomes 4400.4, then 4400, then
  // 440.0.
  utterance["peakHz"] =
      json::number(std::round(varnell_core::codec::peak_hz(spectrum) * 10.0) / 10.0);
  utterance["samples"] = static_cast<std::uint64_t>(samples.size());
  json::Value line = json::Value::object();
  line["utterance"] = std::move(utterance);
  return line;
}

json::Value run_discord_listen_step(varnell_discord::bot::DiscordBot& controller) {
  varnell_discord::bot::set_speech_listener(controller, [](std::vector<float> samples) {
    print_line(json::dump(utterance_json(samples)));
    std::fflush(stdout);
  });
  json::Value line = json::Value::object();
  line["listen"] = true;
  return line;
}

}  // namespace varnell_devtools
