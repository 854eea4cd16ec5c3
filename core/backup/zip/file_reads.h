#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

// Exact reads at absolute offsets of a file the caller owns, repeating interrupted reads.
namespace varnell_core::backup::zip {

enum class ReadOutcome { full, short_file, error };

struct ExactRead {
  ReadOutcome outcome = ReadOutcome::full;
  int error = 0;  // errno when outcome is error
};

ExactRead read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

// "<prefix>" + the system's text, or + "failed to fill whole buffer" for a short file.
std::string read_failure_text(const ExactRead& read, const std::string& prefix);

inline std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

inline constexpr std::uint32_t kEndSignature = 0x06054B50;
inline constexpr std::uint32_t kLocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
inline constexpr std::uint32_t kCentralSignature = 0x02014B50;
inline constexpr std::uint32_t kLocalSignature = 0x04034B50;
inline constexpr std::uint64_t kMaxEntries = 10'000;

}  // namespace varnell_core::backup::zip
