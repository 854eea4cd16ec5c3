/*
 * Turns the device plugin's method names into enum values and answers them with fixed results. An
 * unknown name stops at device_method, as the other two functions take only the enum.
 */
#include "app/device/device.h"

#include <memory>

#include "json/json.h"

namespace varnell_app::device {

namespace json = varnell_core::json;

void device_plugin_setup(lib::states::StateRegistry& states) {
  states.manage(std::make_shared<Device>());
}

std::optional<DeviceMethod> device_method(std::string_view method) {
  if (method == "keep_awake") return DeviceMethod::KeepAwake;
  if (method == "set_immersive") return DeviceMethod::SetImmersive;
  if (method == "ensure_microphone") return DeviceMethod::EnsureMicrophone;
  if (method == "ensure_local_network") return DeviceMethod::EnsureLocalNetwork;
  return std::nullopt;
}

// True for just the two permission methods, although their answer here is as immediate as the
// others'.
bool runs_as_job(DeviceMethod method) {
  return method == DeviceMethod::EnsureMicrophone || method == DeviceMethod::EnsureLocalNetwork;
}

json::Value device_answer(const Device& /*device*/, DeviceMethod method,
                          const json::Value& params) {
  switch (method) {
    case DeviceMethod::KeepAwake:
    case DeviceMethod::SetImmersive: {
      // Read and ignored on the desktop: nothing keeps a desktop awake or immersive here.
      [[maybe_unused]] const bool on =
          params.is_object() && params.contains("on") && params.at("on") == true;
      return json::Value(nullptr);
    }
    case DeviceMethod::EnsureMicrophone:
    case DeviceMethod::EnsureLocalNetwork: return json::Value::object({{"granted", true}});
  }
  // Reached only by a value outside the enum, as each named method returns inside the switch.
  // Leaving out a default lets the compiler warn when a new enumerator has no case.
  return json::Value(nullptr);
}

}  // namespace varnell_app::device
