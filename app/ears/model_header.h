#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

// The speech model file's layout checked before whisper.cpp is given it. whisper.cpp trusts
// every count and size in the file: a tensor record with five dimensions overruns its stack,
// a negative name length or a vocabulary count of 0x7ffffff0 allocates gigabytes, a type it
// does not know indexes past its tables. The check walks the whole layout (ggml magic,
// hyperparameters, mel filters, vocabulary, every tensor record) without reading the
// weights, and refuses a file that would take the library outside what a whisper model is.
namespace varnell_app::ears {

// The bytes of a model, read front to back. Sizes are checked against `left()` before any
// read, so a reader never allocates for a count it was told.
class ModelBytes {
 public:
  virtual ~ModelBytes() = default;
  // Bytes not yet read or skipped.
  virtual std::uint64_t left() const = 0;
  // Fills `out` with the next bytes; false when fewer are left or the read fails.
  virtual bool read(std::span<std::uint8_t> out) = 0;
  // Passes over the next `count` bytes (at most `left()`); false when the file cannot.
  virtual bool skip(std::uint64_t count) = 0;
};

// Passes a model whisper.cpp can load without leaving its bounds; otherwise the first rule
// the file breaks ("bad magic", "hyperparameter out of range", "tensor record past the end",
// ...), a text for the log, never shown as the request's error.
varnell_core::Status<> check_model_header(ModelBytes& bytes);
varnell_core::Status<> check_model_header(std::span<const std::uint8_t> bytes);
// The file at `path` (a regular file, not through a link); its read errors refuse it too.
varnell_core::Status<> check_model_file(const std::filesystem::path& path);

}  // namespace varnell_app::ears
