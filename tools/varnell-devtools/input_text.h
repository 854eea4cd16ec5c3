#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/result.h"

// Reading a sub-command's input text (standard input or a named file) with a size cap, so a
// runaway pipe cannot claim unbounded memory.
namespace varnell_devtools {

// The whole stream, or "input is too large" once it passes max_bytes.
varnell_core::Result<std::string> read_stream_text(std::FILE* in, std::size_t max_bytes);

// The whole file, or "cannot read FILE: <system text>" / "FILE is too large".
varnell_core::Result<std::string> read_file_text(const std::string& path, std::size_t max_bytes);

}  // namespace varnell_devtools
