#pragma once

// Which of a followed driver's event texts reach the engineer's windows. The windows treat
// every event text as the app's own, so a driver could otherwise send the shell's own kinds
// ("flush", "remote", "overlay", "update", …) and make them reload or show a forged state.
// An event passes when it is one JSON object with no key given twice whose "t" is one of the
// engine's event kinds (handed in by whoever builds the link, without "frame": the driver's
// frames come as telemetry) or "driverState". A passing text goes on byte for byte.
// Immutable once built: shared by any number of threads.

#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::remote::follow {

// The kind of the followed driver's own state event, passed besides the engine's kinds.
inline constexpr std::string_view kDriverStateKind = "driverState";

class DriverEventFilter {
 public:
  // `engine_kinds`: the engine's event kinds; "frame" among them is left out.
  explicit DriverEventFilter(std::vector<std::string> engine_kinds);

  bool passes(std::string_view text) const;

 private:
  std::vector<std::string> kinds_;  // sorted, unique, "driverState" included
};

// The event's bytes as text, every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string driver_event_text(std::string_view bytes);

// Whether the text carries the driver-state marker exactly as the driver's app writes it,
// `"t":"driverState"` without spaces: only such a text becomes the followed driver's state.
bool is_compact_driver_state(std::string_view text);

}  // namespace varnell_core::remote::follow
