#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// A game's named shared memory, seen through a read-only view. The game rewrites the memory
// while we read, so the only read is a copy whose range is checked against the view's size
// first; readers then check their copies for consistency. Implementations: the system's
// named mapping, and an in-memory view for tests and tools. A view belongs to the thread
// that polls it (the engine thread); nothing here locks.
namespace varnell_core::platform {

class SharedMemoryView {
 public:
  virtual ~SharedMemoryView() = default;

  // Bytes that may be read from the view's start.
  virtual std::uint64_t size() const = 0;

  // A copy of `length` bytes at `offset`; none when offset + length overflows or passes
  // size(). The length is bounded by the size before anything is allocated.
  std::optional<std::vector<std::uint8_t>> copy(std::uint64_t offset, std::uint64_t length);
  // The same into `out` (out.size() bytes); false, with `out` untouched, when out of range.
  bool copy_to(std::uint64_t offset, std::span<std::uint8_t> out);
  // False when the memory behind the view shrank below size(): a copy would then fault.
  // Readers ask before each poll's copies.
  virtual bool intact() { return true; }

 private:
  // Copies out.size() bytes (possibly none) at `offset`; the range lies inside the view.
  virtual void read_range(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// One copy as the in-memory view's hook sees it.
struct ViewCopy {
  std::uint64_t number = 0;  // 1 for the view's first copy
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// A view over bytes the caller hands in (a memory image read from a file, a test image).
// The hook runs after every copy with the bytes, which it may rewrite as the game would
// between two reads: so torn copies can be staged.
class InMemoryView final : public SharedMemoryView {
 public:
  using CopyHook = std::function<void(const ViewCopy&, std::span<std::uint8_t> bytes)>;

  explicit InMemoryView(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t size() const override { return bytes_.size(); }
  // The memory as the game writes it; its size stays fixed.
  std::span<std::uint8_t> bytes() { return bytes_; }
  void set_copy_hook(CopyHook hook) { hook_ = std::move(hook); }
  std::uint64_t copies() const { return copies_; }

 private:
  void read_range(std::uint64_t offset, std::span<std::uint8_t> out) override;

  std::vector<std::uint8_t> bytes_;
  CopyHook hook_;
  std::uint64_t copies_ = 0;
};

// The game's named mapping `name`, read-only: on this system the POSIX object "/" +
// `prefix` + the name, byte for byte ("Local\acpmf_physics" too); the size is the object's
// at opening. None when it does not exist, cannot be mapped or is empty. The prefix keeps
// parallel tests apart; the program passes none.
std::unique_ptr<SharedMemoryView> map_shared_memory(std::string_view name,
                                                    std::string_view prefix = {});

}  // namespace varnell_core::platform
