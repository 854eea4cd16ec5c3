#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "gt7/udp/gt7_source.h"
#include "model/engine_settings.h"

namespace varnell_core::engine::loop {

// The start block the shell hands to `spawn_engine`; the engine keeps it for its whole life
// and commands replace the settings in it.
struct EngineStart {
  model::EngineSettings settings;
  // "gt7.db", the track folders and the car overrides; none: no database writer, no car
  // overrides, empty track libraries, nothing written.
  std::optional<std::filesystem::path> data_dir;
  std::uint16_t gt7_local_port = gt7::udp::kGt7LocalPort;
  std::uint16_t gt7_console_port = gt7::udp::kGt7ConsolePort;
  bool auto_record = false;
};

}  // namespace varnell_core::engine::loop
