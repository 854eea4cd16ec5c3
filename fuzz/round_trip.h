#pragma once

// The round trip of a record's written text.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace varnell_fuzz {

// Written and read again, the text settles after one more round: a value the first write
// normalises (a float beyond the f32 range read as infinity and written null, which reads
// back absent) may change once, never again. A written text longer than `max_bytes` (a
// reader's own cap) ends the check.
template <class Read, class Write>
void check_text_settles(std::string_view text, Read read, Write write,
                        std::size_t max_bytes = std::numeric_limits<std::size_t>::max()) {
  auto first = read(text);
  if (!first) return;
  std::string written = write(*first);
  for (int round = 0; round < 2; ++round) {
    if (written.size() > max_bytes) return;
    auto again = read(written);
    if (!again) __builtin_trap();
    std::string next = write(*again);
    if (round == 1 && next != written) __builtin_trap();
    written = std::move(next);
  }
}

}  // namespace varnell_fuzz
