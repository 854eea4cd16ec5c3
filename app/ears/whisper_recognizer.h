#pragma once

#include <memory>

#include "app/ears/recognizer.h"

namespace varnell_app::ears {

inline constexpr std::string_view kModelNotLoaded = "speech model could not be loaded";
inline constexpr std::string_view kStateNotCreated =
    "speech recognition state could not be created";
inline constexpr std::string_view kRecognitionFailed = "speech recognition failed";

// whisper.cpp on the CPU: the context loaded with the default context parameters, greedy
// sampling with one candidate, no translation, no carried context, a single segment without
// timestamps, blank and non-speech tokens suppressed, temperature 0 (no fallback to higher
// ones). A file that fails the layout check (model_header.h) is kModelNotLoaded without the
// library seeing it, the reason logged. whisper.cpp gives no error texts, so its failures are
// the three texts above. Its own log lines are dropped.
std::unique_ptr<Recognizer> whisper_recognizer();

}  // namespace varnell_app::ears
