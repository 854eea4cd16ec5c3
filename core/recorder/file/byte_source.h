#pragma once

// Where the recording reader takes its bytes from: memory (tests, fuzzing) or a file read
// through a buffer. Each source is owned by the one thread that reads it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace varnell_core::recorder::file {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `out.size()` bytes into `out`: how many, 0 at the end, or the system's text.
  virtual Result<std::size_t> read(std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A file opened for reading, read through an 8 KiB buffer (a request at least that large
// goes to the system directly). The file is closed with the object.
class FileSource final : public ByteSource {
 public:
  // The open file, or the system's text ("No such file or directory"); anything but a
  // regular file or a folder (a FIFO would block the open) is util::kNotARegularFile.
  static Result<FileSource> open(const std::filesystem::path& path);

  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  ~FileSource() override;

  Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  explicit FileSource(int fd);
  Result<std::size_t> read_system(std::span<std::uint8_t> out);

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

// Whether `read_exact` filled its buffer or the source ended first.
enum class Fill : std::uint8_t { Full, End };

// Reads until `out` is full or the source ends; a read error is returned as its text.
Result<Fill> read_exact(ByteSource& source, std::span<std::uint8_t> out);

}  // namespace varnell_core::recorder::file
