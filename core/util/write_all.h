#pragma once

#include <string_view>

// Writing a whole buffer to a descriptor. Any thread.
namespace varnell_core::util {

// Writes every byte of `bytes` to `fd`, repeating a write a signal stopped and going on after
// a short one. False on the first error (errno tells which) or on a write that takes nothing
// (errno EIO), where the rest is not written.
bool write_all(int fd, std::string_view bytes);

}  // namespace varnell_core::util
