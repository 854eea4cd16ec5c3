/*
 * Reads text in chunks up to a size cap. The file reader opens the file, hands it to the stream
 * reader and rewords its errors to name the path.
 */
#include "input_text.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace varnell_devtools {

using varnell_core::fail;
using varnell_core::Result;

Result<std::string> read_stream_text(std::FILE* in, std::size_t max_bytes) {
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
    // The text never grows past max_bytes, so the subtraction cannot wrap. With a cap of 100000, a
    // full first chunk of 65536 leaves room for 34464.
    if (got > max_bytes - text.size()) return fail("input is too large");
    text.append(chunk, got);
    // A short read means end of input or an error; ferror below tells which.
    if (got < sizeof chunk) break;
  }
  if (std::ferror(in)) return fail(std::string("cannot read input: ") + std::strerror(errno));
  return text;
}

Result<std::string> read_file_text(const std::string& path, std::size_t max_bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return fail("cannot read " + path + ": " + std::strerror(errno));
  auto text = read_stream_text(file.get(), max_bytes);
  if (!text) {
    // Matched by its wording, which must stay the same as in read_stream_text.
    if (text.error() == "input is too large") return fail(path + " is too large");
    return fail("cannot read " + path + ": " + std::strerror(errno));
  }
  return text;
}

}  // namespace varnell_devtools
