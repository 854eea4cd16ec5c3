/*
 * Supplies bytes from memory or a file descriptor to read_exact. One read may give fewer bytes
 * than asked for, and zero for a non-empty request means the end, so read_exact loops until its
 * span is full. FileSource serves small requests from its buffer and refills it only when every
 * buffered byte has been handed out.
 */
#include "recorder/file/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "util/os_error.h"
#include "util/regular_file.h"

namespace varnell_core::recorder::file {

namespace {

constexpr std::size_t kBufferBytes = 8 * 1024;

}  // namespace

Result<std::size_t> MemorySource::read(std::span<std::uint8_t> out) {
  // pos_ never passes the size, so the subtraction cannot wrap; at the end it gives 0.
  const std::size_t n = std::min(out.size(), bytes_.size() - pos_);
  if (n > 0) std::memcpy(out.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<FileSource> FileSource::open(const std::filesystem::path& path) {
  auto fd = util::open_regular_file(path);
  if (fd) return FileSource(*fd);
  // A folder cannot block an open: it opens as before and reads as no recording.
  std::error_code ec;
  if (fd.error() == util::kNotARegularFile && std::filesystem::is_directory(path, ec)) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) return FileSource(dir);
  }
  return fail(std::move(fd).error());
}

FileSource::FileSource(int fd) : fd_(fd), buffer_(kBufferBytes) {}

// The moved-from source keeps -1, so its destructor does not close the descriptor a second time.
FileSource::FileSource(FileSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      end_(other.end_) {}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> FileSource::read_system(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(fd_, out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    // A signal that arrives before any byte was read is no failure: the read is tried again.
    if (errno != EINTR) return fail(util::os_message(errno));
  }
}

Result<std::size_t> FileSource::read(std::span<std::uint8_t> out) {
  if (out.empty()) return std::size_t{0};
  if (begin_ == end_) {
    // Going past the buffer is allowed only while it is empty, or bytes would come out of order:
    // with 100 bytes buffered, a request for 10,000 first gets those 100.
    if (out.size() >= buffer_.size()) return read_system(out);
    auto n = read_system(buffer_);
    if (!n) return n;
    begin_ = 0;
    end_ = *n;
  }
  const std::size_t n = std::min(out.size(), end_ - begin_);
  std::memcpy(out.data(), buffer_.data() + begin_, n);
  begin_ += n;
  return n;
}

Result<Fill> read_exact(ByteSource& source, std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    VARNELL_ASSIGN_OR_RETURN(auto n, source.read(out.subspan(filled)));
    if (n == 0) return Fill::End;
    filled += n;
  }
  return Fill::Full;
}

}  // namespace varnell_core::recorder::file
