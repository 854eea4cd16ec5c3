#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Speech of one text by espeak-ng and its MP3 encoding by LAME. One process, one thread:
// espeak-ng keeps its state per process.
namespace varnell_voicegen {

// espeak-ng set up for synchronous synthesis; its sample rate in Hz, or the failure.
varnell_core::Result<int> start_speech();
void stop_speech();

// The mono 16-bit samples of `text` (UTF-8) spoken with the espeak-ng voice `voice` ("en",
// "pt-br").
varnell_core::Result<std::vector<std::int16_t>> speak(std::string_view voice,
                                                      const std::string& text);

// The samples as one MP3 stream: mono, constant 48 kbit/s, no tag.
varnell_core::Result<std::string> encode_mp3(const std::vector<std::int16_t>& samples,
                                             int sample_rate);

}  // namespace varnell_voicegen
