/*
 * Connects a scenario's text to a fake voice server, and the sound that server decoded to a WAV
 * file. Starting has three outcomes: a running server, a null pointer or an error. Writing the
 * sound needs a live server, so it has to happen before the owner resets the pointer.
 */
#include "discord_fake_voice.h"

#include <utility>

#include "codec/wav.h"
#include "json/json.h"
#include "util/atomic_file.h"

namespace varnell_devtools {

namespace fake_voice = varnell_discord::testing::fake_voice;

// What the fake gateway's VOICE_STATE_UPDATE and VOICE_SERVER_UPDATE carry.
constexpr std::string_view kGatewaySessionId = "ok";
constexpr std::string_view kGatewayVoiceToken = "ok";

varnell_core::Result<std::unique_ptr<fake_voice::FakeVoiceServer>> start_scenario_voice(
    std::string_view scenario_text, std::function<void(const std::string&)> print) {
  auto parsed = varnell_core::json::parse(scenario_text);
  // Success holding a null pointer: callers test the result first, then the pointer inside it.
  if (!parsed || !parsed->is_object() || !parsed->contains("voice"))
    return std::unique_ptr<fake_voice::FakeVoiceServer>();  // the other readers judge the text
  VARNELL_ASSIGN_OR_RETURN(auto scenario,
                           fake_voice::read_fake_voice_scenario(parsed->at("voice")));
  return fake_voice::FakeVoiceServer::start(std::move(scenario), std::string(kGatewaySessionId),
                                            std::string(kGatewayVoiceToken), std::move(print));
}

varnell_core::Status<> write_heard_wav(const fake_voice::FakeVoiceServer& voice,
                                       const std::filesystem::path& path) {
  const auto wav = varnell_core::codec::wav_pcm16_bytes(voice.heard(), 48'000, 2);
  // The view borrows the bytes of `wav`, which outlives the call; the explicit size matters
  // because PCM data can contain zero bytes.
  return varnell_core::util::write_file_atomic(
      path, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()), 0);
}

}  // namespace varnell_devtools
