/*
 * Walks the bytes one sequence at a time, stopping at the first zero length; empty input is valid.
 */
#include "codec/utf8.h"

#include "base/utf8.h"

namespace varnell_core::codec {

bool is_valid_utf8(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    const std::size_t length = base::utf8_sequence_length(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

}  // namespace varnell_core::codec
