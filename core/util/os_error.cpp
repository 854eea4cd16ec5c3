/*
 * Turns error numbers into text: the int overloads use the generic category, the std::error_code
 * overload the category its code carries.
 */
#include "util/os_error.h"

namespace varnell_core::util {

std::string os_message(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string os_error_text(int error) {
  return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace varnell_core::util
