#pragma once

// The program's own device plugin "varnell-device": what the web interface asks of the
// device (keep the screen awake, immersive full screen, microphone and local-network
// permission). On the desktop it keeps no state and answers at once with fixed values.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/lib/states/state_registry.h"
#include "json/json_fwd.h"

namespace varnell_app::device {

inline constexpr std::string_view kPluginName = "varnell-device";

// The plugin's managed state; no members on the desktop.
struct Device {};

// The plugin's setup hook: registers a Device unless one is managed already.
void device_plugin_setup(lib::states::StateRegistry& states);

enum class DeviceMethod : std::uint8_t {
  KeepAwake,
  SetImmersive,
  EnsureMicrophone,
  EnsureLocalNetwork
};

// The device method of that name, or none.
std::optional<DeviceMethod> device_method(std::string_view method);

// Whether it runs as a blocking job (the permission questions) rather than on the worker.
bool runs_as_job(DeviceMethod method);

// The answer: null for keep_awake and set_immersive (`on` read and ignored), {"granted":true}
// for the two permissions. The params are not validated.
varnell_core::json::Value device_answer(const Device& device, DeviceMethod method,
                                        const varnell_core::json::Value& params);

}  // namespace varnell_app::device
