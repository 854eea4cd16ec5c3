/*
 * Builds the sibling path from the file name alone, so a dot in a folder's name never counts as an
 * extension.
 */
#include "util/file_names.h"

#include <string>

namespace varnell_core::util {

std::filesystem::path with_extension(const std::filesystem::path& path,
                                     std::string_view extension) {
  std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  name += '.';
  name += extension;
  return path.parent_path() / name;
}

}  // namespace varnell_core::util
