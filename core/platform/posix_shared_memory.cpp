// The named shared memory of a game on this system: a POSIX shared-memory object stands in
// for the Windows named file mapping.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/shared_memory.h"

namespace varnell_core::platform {
namespace {

class PosixSharedMemoryView final : public SharedMemoryView {
 public:
  PosixSharedMemoryView(int fd, const void* base, std::uint64_t size)
      : fd_(fd), base_(static_cast<const std::uint8_t*>(base)), size_(size) {}
  ~PosixSharedMemoryView() override {
    munmap(const_cast<std::uint8_t*>(base_), static_cast<std::size_t>(size_));
    close(fd_);
  }
  PosixSharedMemoryView(const PosixSharedMemoryView&) = delete;
  PosixSharedMemoryView& operator=(const PosixSharedMemoryView&) = delete;

  std::uint64_t size() const override { return size_; }

  // A Windows view cannot shrink, a POSIX object can: reading a page past its new end
  // raises SIGBUS, so the object's size is checked before the copies.
  bool intact() override {
    struct stat st {};
    return fstat(fd_, &st) == 0 && st.st_size >= 0 &&
           static_cast<std::uint64_t>(st.st_size) >= size_;
  }

 private:
  void read_range(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (!out.empty()) std::memcpy(out.data(), base_ + offset, out.size());
  }

  int fd_;
  const std::uint8_t* base_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<SharedMemoryView> map_shared_memory(std::string_view name,
                                                    std::string_view prefix) {
  std::string object = "/";
  object.append(prefix);
  object.append(name);
  // A '/' after the first or a NUL would name another object or be refused.
  if (object.find('/', 1) != std::string::npos || object.find('\0') != std::string::npos)
    return nullptr;
  const int fd = shm_open(object.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  void* base = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSharedMemoryView>(fd, base, size);
}

}  // namespace varnell_core::platform
