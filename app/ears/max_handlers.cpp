/*
 * Answers the web interface's requests about speech input: storing the settings, reporting the
 * model, preparing it and recognising sent audio. Audio goes from base64 to bytes, to float
 * samples, to text, and a non-empty text is both sent to the engine and returned. The shared state
 * lives in the Ears object; the handlers keep none of their own.
 */
#include "app/ears/max_handlers.h"

#include <string>

#include "app/ears/model_download.h"
#include "app/ears/transcribe.h"
#include "codec/base64.h"
#include "engine/command/command.h"
#include "json/value.h"
#include "log/log.h"

namespace varnell_app::ears {

using varnell_core::fail;
using varnell_core::Result;
using varnell_core::json::Value;

namespace {

constexpr std::string_view kNativeTarget = "varnell_app_lib::native";

// Only a JSON true counts; the number 1, the text "true" and parameters that are not an object
// give false.
bool flag(const Value& params, std::string_view key) {
  if (!params.is_object()) return false;
  const auto it = params.find(key);
  return it != params.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

EarsSettings read_engineer_settings(const Value& params) {
  EarsSettings settings;
  settings.enabled = flag(params, "enabled");
  settings.comments = flag(params, "comments");
  settings.discord = flag(params, "discord");
  settings.lang = "pt-BR";
  if (params.is_object()) {
    const auto it = params.find("lang");
    if (it != params.end() && it->is_string()) settings.lang = it->get<std::string>();
  }
  return settings;
}

Value max_status_json(const SpeechModelStatus& status) {
  Value out = Value::object();
  out["error"] = status.error ? Value(*status.error) : Value(nullptr);
  out["got"] = status.got;
  out["model"] = status.model;
  out["total"] = status.total;
  return out;
}

std::vector<float> pcm_samples(std::span<const std::uint8_t> bytes) {
  std::vector<float> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The low byte comes first, and the cast to a signed type restores the sign: bytes 00 40 are
    // 16,384 and give 0.5, bytes 00 80 are -32,768 and give -1.0. The largest value, 32,767, stays
    // just under 1.0.
    const auto raw = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    samples[i] = static_cast<float>(raw) / 32768.0f;
  }
  return samples;
}

Result<Value> max_config(Ears& ears, const Value& params) {
  // The settings are replaced whole, not merged: a request that leaves out "discord" turns it off.
  ears.set_settings(read_engineer_settings(params));
  return Value(nullptr);
}

Result<Value> max_status(const Ears& ears) { return max_status_json(ears.status()); }

Result<Value> max_prepare(Ears& ears) { return max_status_json(prepare_speech_model(ears)); }

Result<Value> max_audio(Ears& ears, const Value& params, const CommandSender& send) {
  std::string pcm;
  if (params.is_object()) {
    const auto it = params.find("pcm");
    if (it != params.end() && it->is_string()) pcm = it->get<std::string>();
  }
  // The whole text is checked, but only what a recognition can use is kept.
  VARNELL_ASSIGN_OR_RETURN(const auto bytes, varnell_core::codec::base64_decode(pcm, kMaxPcmBytes));
  // At two bytes a sample, the 256,000 bytes kept at most become 128,000 samples.
  const std::vector<float> samples = pcm_samples(bytes);
  VARNELL_ASSIGN_OR_RETURN(const std::string text, transcribe(ears, samples, ears_language(ears)));
  if (!text.empty()) {
    varnell_core::log::info(kNativeTarget, "max heard: " + text);
    // The comments flag is read after the recognition, the language before it, so a max_config
    // that arrives meanwhile can change the flag for this text but not its language.
    send(varnell_core::engine::Command{
        varnell_core::engine::command::MaxHeard{text, ears_comments_enabled(ears)}});
  }
  Value answer = Value::object();
  answer["text"] = text;
  return answer;
}

}  // namespace varnell_app::ears
