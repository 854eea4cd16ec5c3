#pragma once

// Semantic Versioning 2.0.0: the versions the release channel offers and the program's own.
// Pure values; any thread.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_app::updater::backend {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers; empty: a release
  std::vector<std::string> build;  // build metadata identifiers; empty: none
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly (no "v", no blanks, no leading zeros in numbers,
// numbers within 64 bits). Fails with "invalid semantic version \"TEXT\": REASON" (TEXT cut
// to its first 64 bytes).
varnell_core::Result<SemVer> parse_semver(std::string_view text);

// Precedence: major, minor, patch, then the pre-release (none ranks above any), identifier
// by identifier (numbers numerically and below words, words by their bytes, a shorter list
// below a longer one it begins), then build metadata the same way (none ranks lowest).
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace varnell_app::updater::backend
