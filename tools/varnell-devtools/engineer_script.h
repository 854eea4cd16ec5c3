#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "model/car_standing.h"
#include "model/engine_settings.h"
#include "session/records/lap_summary.h"

// The script of `varnell-devtools engineer`: one JSON object a line (blank and "#" lines
// skipped), each a frame, a lap, standings, settings, a new session or a sentence Max hears,
// run through one VoiceStep with the engineer on.
namespace varnell_devtools {

struct EngineerScriptStep {
  std::size_t line = 0;  // in the file, from 1

  // {"t":MS,"v":{ID:NUM|null,...}}: the values change (null: absent), the others stay.
  struct Frame {
    double t = 0;
    std::vector<std::pair<std::size_t, double>> values;  // catalogue position, value
  };
  struct Lap {
    varnell_core::session::records::LapSummary lap;
  };
  struct Standings {
    std::vector<varnell_core::model::CarStanding> cars;
  };
  struct Settings {
    varnell_core::model::EngineSettings settings;  // keys not given: defaults
  };
  struct NewSession {};
  // {"heard":TEXT,"comments":B}: a sentence for Max at the time of the last frame (comments
  // off when not given).
  struct Heard {
    std::string text;
    bool comments = false;
  };
  std::variant<Frame, Lap, Standings, Settings, NewSession, Heard> action;
};

// The steps in file order; "script line L: ..." for the first bad line.
varnell_core::Result<std::vector<EngineerScriptStep>> parse_engineer_script(std::string_view text);

struct EngineerScriptTotals {
  std::uint64_t frames = 0;
  std::uint64_t laps = 0;
  std::uint64_t calls = 0;
};

// Runs the steps, then repeats the last frame every 1000/60 ms for `tail_ms`. Each output
// line (without its line feed) goes to `out`: {"t":MS,"engineer":CALL} for every call,
// {"t":MS,"lapCompleted":N} for every lap. The "end" line is the caller's.
EngineerScriptTotals run_engineer_script(const std::vector<EngineerScriptStep>& steps,
                                         double tail_ms,
                                         const std::function<void(std::string_view)>& out);

}  // namespace varnell_devtools
