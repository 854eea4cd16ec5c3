/*
 * Turns text into 16-bit samples through espeak-ng and packs samples into MP3 through LAME.
 * start_speech has to succeed before speak, since it initialises the library and registers the
 * callback; the rate it returns is the one encode_mp3 needs for that speech to keep its pitch.
 * speak points a shared pointer at its own vector, and the callback appends to it chunk by chunk
 * during synthesis.
 */
#include "voice_synth.h"

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <memory>

namespace varnell_voicegen {

namespace {

// The samples of the text being spoken: espeak-ng's callback has no context of its own
// beyond the events, and the tool speaks one text at a time on one thread.
std::vector<std::int16_t>* g_samples = nullptr;

int on_samples(short* wav, int count, espeak_EVENT* /*events*/) {
  // espeak-ng marks the end of synthesis with a null wav, which adds nothing here.
  if (wav && count > 0 && g_samples) g_samples->insert(g_samples->end(), wav, wav + count);
  return 0;  // go on
}

constexpr int kBitrateKbps = 48;

}  // namespace

varnell_core::Result<int> start_speech() {
  // Without the DONT_EXIT flag espeak-ng would end the process itself when its data is missing,
  // instead of returning an error.
  const int rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0)
    return varnell_core::fail("espeak-ng could not start (is espeak-ng-data installed?)");
  espeak_SetSynthCallback(on_samples);
  return rate;
}

void stop_speech() { espeak_Terminate(); }

varnell_core::Result<std::vector<std::int16_t>> speak(std::string_view voice,
                                                      const std::string& text) {
  // A string_view need not be null-terminated, but the C call needs a terminator.
  const std::string name(voice);
  if (espeak_SetVoiceByName(name.c_str()) != EE_OK)
    return varnell_core::fail("espeak-ng has no voice " + name);
  std::vector<std::int16_t> samples;
  g_samples = &samples;
  // The size passed counts the terminating null too.
  const auto result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                   espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  // Cleared ahead of the returns below, because the vector it points to is local to this call.
  g_samples = nullptr;
  if (result != EE_OK) return varnell_core::fail("espeak-ng could not speak \"" + text + "\"");
  if (samples.empty()) return varnell_core::fail("espeak-ng gave no sound for \"" + text + "\"");
  return samples;
}

varnell_core::Result<std::string> encode_mp3(const std::vector<std::int16_t>& samples,
                                             int sample_rate) {
  const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(),
                                                                             lame_close);
  if (!lame) return varnell_core::fail("LAME could not start");
  lame_set_in_samplerate(lame.get(), sample_rate);
  lame_set_out_samplerate(lame.get(), sample_rate);
  lame_set_num_channels(lame.get(), 1);
  lame_set_mode(lame.get(), MONO);
  lame_set_brate(lame.get(), kBitrateKbps);
  lame_set_quality(lame.get(), 5);
  lame_set_bWriteVbrTag(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) return varnell_core::fail("LAME refused its settings");
  // LAME's worst case: 1.25 bytes a sample and 7,200 bytes.
  std::string out(samples.size() * 5 / 4 + 7'200, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  std::vector<short> pcm(samples.begin(), samples.end());
  const int written =
      lame_encode_buffer(lame.get(), pcm.data(), pcm.data(), static_cast<int>(pcm.size()), buffer,
                         static_cast<int>(out.size()));
  if (written < 0) return varnell_core::fail("LAME could not encode");
  // LAME holds samples back until a frame is full, so the flush writes the rest behind the bytes
  // already there: after 1,000 written bytes it starts at offset 1,000 with 1,000 less room.
  const int flushed =
      lame_encode_flush(lame.get(), buffer + written, static_cast<int>(out.size()) - written);
  if (flushed < 0) return varnell_core::fail("LAME could not finish");
  out.resize(static_cast<std::size_t>(written + flushed));
  return out;
}

}  // namespace varnell_voicegen
