#pragma once

#include <filesystem>

#include "support/paths.h"

// The speech tests' fixtures (a tiny recognition model and spoken clips), made in the build
// folder by its speech_fixtures target.
namespace varnell_test {

inline std::filesystem::path speech_fixtures() {
  return binary_dir() / "tests" / "speech-fixtures";
}

}  // namespace varnell_test
