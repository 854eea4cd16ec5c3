/*
 * Answers each overlay request with not_handled and reads none of its arguments, so a null state
 * or any method name is accepted.
 */
#include "app/overlay/overlay_dispatch.h"

namespace varnell_app::overlay {

varnell_core::bridge::BridgeOutcome overlay_dispatch(std::string_view /*method*/,
                                                     const varnell_core::json::Value& /*params*/,
                                                     GameOverlayState* /*state*/) {
  return varnell_core::bridge::BridgeOutcome::not_handled();
}

}  // namespace varnell_app::overlay
