/*
 * Turns one utterance into text with the loaded speech model. transcribe holds the recognition
 * lock while it gets the context, fits the samples to the allowed length, runs the recogniser and
 * tidies its text. The language text picks both the language code and the matching prompt, so the
 * two cannot disagree.
 */
#include "app/ears/transcribe.h"

#include <sched.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "util/unicode.h"
#include "util/words.h"

namespace varnell_app::ears {

using varnell_core::fail;
using varnell_core::Result;

std::string_view recognition_language(std::string_view lang) { return lang == "en" ? "en" : "pt"; }

// Copies, so the caller's samples stay untouched. 200,000 samples become 128,000, 5,000 become
// 20,000 with zeros at the end, and 50,000 keep their length.
std::vector<float> recognised_samples(std::span<const float> samples) {
  std::vector<float> out(samples.begin(),
                         samples.begin() + std::min(samples.size(), kMaxRecognisedSamples));
  if (out.size() < kMinRecognisedSamples) out.resize(kMinRecognisedSamples, 0.0f);
  return out;
}

// The processors this process may run on (its affinity, not the machine's count): the
// recogniser's threads wait for each other by spinning, so more threads than processors
// slow a recognition down by orders of magnitude.
int recognition_threads() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int processors = 0;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
  // Used when the affinity cannot be read; it may itself return 0, hence the fixed 2 below.
  if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  if (processors <= 0) return 2;
  return std::min(processors, 4);
}

RecognitionRequest recognition_request(std::span<const float> audio, std::string_view lang) {
  RecognitionRequest request;
  request.samples = audio;
  request.language = recognition_language(lang);
  request.prompt = request.language == "en" ? kEnglishPrompt : kPortuguesePrompt;
  request.threads = recognition_threads();
  return request;
}

std::string heard_text(std::string_view raw) {
  // Repaired before trimming, so the trimming works on valid UTF-8.
  const std::string repaired = varnell_core::util::utf8_lossy(raw);
  return std::string(varnell_core::util::trim_white_space(repaired));
}

Result<std::string> transcribe(Ears& ears, std::span<const float> samples, std::string_view lang) {
  // Taken before the context is fetched, so loading on first use is serialised too.
  std::lock_guard recognising(ears.recognition_lock());
  VARNELL_ASSIGN_OR_RETURN(RecognitionContext * context, ears.context());
  // The request holds just a view of these samples, so they must live until recognise returns.
  const std::vector<float> audio = recognised_samples(samples);
  VARNELL_ASSIGN_OR_RETURN(const std::string text,
                           context->recognise(recognition_request(audio, lang)));
  ears.count_recognition();
  return heard_text(text);
}

}  // namespace varnell_app::ears
