// Any bytes as a stored lap analysis (object or positional array form): the reader, then the
// writer, whose text must read back and write again to the same text; the value tree form too.
#include <cstdint>
#include <string_view>

#include "analysis/lap_analysis_json.h"
#include "json/json.h"

namespace analysis = varnell_core::analysis;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = analysis::read_lap_analysis(text);
  if (!read) {
    (void)json::json_error_text(read.error());
    return 0;
  }
  const std::string written = analysis::write_lap_analysis_json(*read);
  auto again = analysis::read_lap_analysis(written);
  if (!again || analysis::write_lap_analysis_json(*again) != written) __builtin_trap();
  (void)json::dump(analysis::lap_analysis_value(*read));
  return 0;
}
