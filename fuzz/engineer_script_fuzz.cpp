// The script reader of `varnell-devtools engineer` on any text, and a script that reads run
// with a short tail: every line it prints is one JSON object, and the counts add up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engineer_script.h"
#include "json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto steps = varnell_devtools::parse_engineer_script(text);
  if (!steps) {
    if (!std::string_view(steps.error()).starts_with("script line ")) std::abort();
    return 0;
  }
  std::uint64_t lines = 0;
  const auto totals =
      varnell_devtools::run_engineer_script(*steps, 100, [&](std::string_view line) {
        ++lines;
        auto value = varnell_core::json::parse(line);
        if (!value || !value->is_object()) std::abort();
      });
  if (lines != totals.laps + totals.calls) std::abort();
  return 0;
}
