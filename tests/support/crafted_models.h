#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "support/paths.h"
#include "support/speech_fixtures.h"

// The tiny whisper model of the speech fixtures and the places in it that crafted files
// change: the vocabulary count and the first tensor record.
namespace varnell_test::crafted {

inline const std::string& tiny_model() {
  static const std::string bytes = read_file(speech_fixtures() / "tiny-whisper.bin");
  return bytes;
}

inline std::int32_t i32_at(const std::string& bytes, std::size_t at) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// A copy with the little-endian 32-bit value at `at` replaced.
inline std::string put_i32(std::string bytes, std::size_t at, std::int32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
  return bytes;
}

// Magic, 11 hyperparameters, the mel filters' two counts and their floats.
inline std::size_t vocabulary_offset(const std::string& model) {
  const std::size_t filters = 4 + 11 * 4;
  return filters + 8 +
         static_cast<std::size_t>(i32_at(model, filters)) *
             static_cast<std::size_t>(i32_at(model, filters + 4)) * 4;
}

inline std::size_t first_tensor_offset(const std::string& model) {
  std::size_t at = vocabulary_offset(model);
  const std::int32_t tokens = i32_at(model, at);
  at += 4;
  for (std::int32_t i = 0; i < tokens; ++i) at += 4 + static_cast<std::uint32_t>(i32_at(model, at));
  return at;
}

}  // namespace varnell_test::crafted
