#pragma once

#include <string>
#include <system_error>

namespace varnell_core::util {

// The system's message for an errno value alone ("No such file or directory").
std::string os_message(int error);
// A file-system failure as the user reads it: the system's message, then " (os error N)".
std::string os_error_text(int error);
std::string os_error_text(const std::error_code& error);

}  // namespace varnell_core::util
