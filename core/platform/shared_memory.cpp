/*
 * Checks each requested range against the view's size before the virtual read_range runs, so an
 * implementation can copy without checking again.
 */
#include "platform/shared_memory.h"

#include <cstring>

namespace varnell_core::platform {
namespace {

bool in_range(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // With size 100, offset 90 and length 20 fail since only 10 bytes remain; offset 100 with length
  // 0 passes.
  return offset <= size && length <= size - offset;  // no sum, so no overflow
}

}  // namespace

std::optional<std::vector<std::uint8_t>> SharedMemoryView::copy(std::uint64_t offset,
                                                                std::uint64_t length) {
  if (!in_range(offset, length, size())) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  read_range(offset, out);
  return out;
}

bool SharedMemoryView::copy_to(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!in_range(offset, out.size(), size())) return false;
  read_range(offset, out);
  return true;
}

void InMemoryView::read_range(std::uint64_t offset, std::span<std::uint8_t> out) {
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  ++copies_;
  if (hook_) hook_(ViewCopy{copies_, offset, out.size()}, bytes_);
}

}  // namespace varnell_core::platform
