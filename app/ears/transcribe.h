#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ears/ears.h"
#include "base/result.h"

namespace varnell_app::ears {

inline constexpr std::size_t kMaxRecognisedSamples = 128'000;  // 8 s at 16 kHz
inline constexpr std::size_t kMinRecognisedSamples = 20'000;   // 1.25 s at 16 kHz

inline constexpr std::string_view kEnglishPrompt =
    "last lap, best lap, fuel, how many laps, position, gap ahead, gap behind, tyres, brakes, "
    "box, pit, quiet, say again.";
inline constexpr std::string_view kPortuguesePrompt =
    "última volta, melhor volta, combustível, quantas voltas, posição, para o da frente, para o "
    "de trás, pneus, freios, box, silêncio, repete.";

// "en" for exactly "en", "pt" for every other language text.
std::string_view recognition_language(std::string_view lang);

// The samples a recognition runs on: the first 128,000, or fewer than 20,000 padded with
// silence to exactly 20,000.
std::vector<float> recognised_samples(std::span<const float> samples);

// The recognition request for `audio` (already cut or padded) in the language of `lang`.
RecognitionRequest recognition_request(std::span<const float> audio, std::string_view lang);

// The library's raw text as the program gives it: invalid UTF-8 replaced, white space trimmed.
std::string heard_text(std::string_view raw);

// Recognises one utterance (mono at 16 kHz in -1..1) in the language of `lang`. Waits for the
// recognition lock, so the two roads run one after the other; loads the model on first use.
// The result is trimmed of white space, invalid UTF-8 replaced; empty when nothing was heard.
// Errors: "model", "path", or the recogniser's text. Any thread.
varnell_core::Result<std::string> transcribe(Ears& ears, std::span<const float> samples,
                                             std::string_view lang);

// Threads per recognition: the processors, at most 4 (2 when they cannot be counted).
int recognition_threads();

}  // namespace varnell_app::ears
