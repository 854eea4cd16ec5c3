// varnell-devtools engineer --script FILE [--tail MS]
//
// The race engineer and Max on their own: one VoiceStep with the engineer on, driven by the
// script's lines (see engineer_script.h): frames {"t":MS,"v":{ID:NUM|null,...}} whose values
// carry over to the next frame, laps {"lap":LAPSUMMARY}, {"standings":[...]} (kept until
// replaced), {"settings":{...}}, {"newSession":true} and sentences for Max
// {"heard":TEXT,"comments":B} at the last frame's time; then the last frame again every
// 1000/60 ms for MS (0). Prints {"t":MS,"engineer":CALL} per call (Max's answers as
// {"id":"max","tier":"critical","clips":[...],"note":...}; nothing when he stays silent),
// {"t":MS,"lapCompleted":N} per lap, then {"devtools":"end","frames":F,"laps":L,"calls":C};
// exit 0. A bad script is "error: script line L: ...", exit 1; usage, exit 2.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "engineer_script.h"
#include "input_text.h"
#include "number_option.h"
#include "output.h"

namespace varnell_devtools {
namespace {

constexpr std::string_view kEngineerUsage =
    "usage: varnell-devtools engineer --script FILE [--tail MS]\n";
constexpr std::size_t kMaxEngineerScriptBytes = 64u << 20;
constexpr double kMaxTailMs = 86'400'000;  // a day of frames

}  // namespace

int run_engineer(Args args) {
  std::string script_path;
  double tail_ms = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (i + 1 >= args.size())
      return usage_error(kEngineerUsage, "missing value for " + std::string(arg) + "\n");
    const std::string_view value = args[++i];
    if (arg == "--script") {
      script_path = value;
    } else if (arg == "--tail") {
      if (!read_number_option(value, tail_ms, 0.0, kMaxTailMs))
        return usage_error(kEngineerUsage, "invalid --tail: " + std::string(value) + "\n");
    } else {
      return usage_error(kEngineerUsage, "unknown option: " + std::string(arg) + "\n");
    }
  }
  if (script_path.empty()) return usage_error(kEngineerUsage, "");
  auto text = read_file_text(script_path, kMaxEngineerScriptBytes);
  if (!text) return print_error(text.error());
  auto steps = parse_engineer_script(*text);
  if (!steps) return print_error(steps.error());
  const auto totals = run_engineer_script(*steps, tail_ms, print_line);
  std::printf("{\"devtools\":\"end\",\"frames\":%llu,\"laps\":%llu,\"calls\":%llu}\n",
              static_cast<unsigned long long>(totals.frames),
              static_cast<unsigned long long>(totals.laps),
              static_cast<unsigned long long>(totals.calls));
  return 0;
}

}  // namespace varnell_devtools
