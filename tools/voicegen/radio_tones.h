#pragma once

#include <cstdint>
#include <vector>

// The radio's two short tones, played before and after each answer of Max: our own sine
// bursts, rising when the radio opens and falling when it closes.
namespace varnell_voicegen {

// Mono 16-bit samples at `sample_rate` Hz: two 70 ms beeps (1,200 Hz then 1,600 Hz when
// opening, the other way round when closing), each faded in and out over 5 ms.
std::vector<std::int16_t> radio_tone(bool opening, int sample_rate);

}  // namespace varnell_voicegen
