#pragma once

// Fixed-size fields taken from the front of a fuzzer's input, for the targets whose input is a
// sequence of records.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnell_fuzz {

struct ByteReader {
  const std::uint8_t* data;
  std::size_t size;

  // The next sizeof(T) bytes as a T (native byte order); false, taking nothing, when fewer
  // are left.
  template <class T>
  bool take(T& out) {
    if (size < sizeof(T)) return false;
    std::memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
  }

  // The next `n` bytes (all that are left when fewer) as text.
  std::string_view text(std::size_t n) {
    n = std::min(n, size);
    const std::string_view out(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return out;
  }
};

}  // namespace varnell_fuzz
