/*
 * Answers not handled for every method name, without looking at the runtime, the shell, the name
 * or the params.
 */
#include "app/native/files/files_dispatch.h"

namespace varnell_app::native::files {

varnell_app_lib::runtime::Task<varnell_core::bridge::BridgeOutcome> files_dispatch(
    varnell_app_lib::runtime::Runtime& /*runtime*/, varnell_app_lib::state::Shell& /*shell*/,
    const std::string& /*method*/, const varnell_core::json::Value& /*params*/) {
  co_return varnell_core::bridge::BridgeOutcome::not_handled();
}

}  // namespace varnell_app::native::files
