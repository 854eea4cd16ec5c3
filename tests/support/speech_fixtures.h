#pragma once

#include <filesystem>

// The speech tests' fixtures (a tiny recognition model and spoken clips), made in the
// build folder; only the programs built with VARNELL_SPEECH_FIXTURES include this.
namespace varnell_test {

inline const std::filesystem::path kSpeechFixtures = VARNELL_SPEECH_FIXTURES;

}  // namespace varnell_test
