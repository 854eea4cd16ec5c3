#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A test's own POSIX shared-memory objects, as a game would write them: every object's name
// starts with a prefix unique to this process and writer, so parallel tests never meet;
// the objects are unlinked when the writer goes.
namespace varnell_test {

class ShmWriter {
 public:
  ShmWriter() {
    static std::atomic<int> next{0};
    prefix_ = "varnell-test-" + std::to_string(getpid()) + "-" + std::to_string(next++) + "-";
  }
  ~ShmWriter() {
    for (const auto& name : names_) shm_unlink(object(name).c_str());
  }
  ShmWriter(const ShmWriter&) = delete;
  ShmWriter& operator=(const ShmWriter&) = delete;

  const std::string& prefix() const { return prefix_; }

  // Creates or rewrites the object `name` with exactly these bytes; false on failure.
  bool write(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string path = object(name);
    const int fd = shm_open(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) return false;
    remember(name);
    bool ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n =
          pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    close(fd);
    return ok;
  }
  // Cuts or grows the object to `size` bytes, keeping its name.
  bool resize(std::string_view name, std::size_t size) {
    const int fd = shm_open(object(name).c_str(), O_RDWR, 0600);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return ok;
  }
  void remove(std::string_view name) { shm_unlink(object(name).c_str()); }

 private:
  std::string object(std::string_view name) const { return "/" + prefix_ + std::string(name); }
  void remember(std::string_view name) {
    for (const auto& n : names_)
      if (n == name) return;
    names_.emplace_back(name);
  }

  std::string prefix_;
  std::vector<std::string> names_;
};

}  // namespace varnell_test
