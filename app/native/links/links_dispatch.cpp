#include "app/native/links/links_dispatch.h"

namespace varnell_app::native::links {

varnell_core::bridge::BridgeOutcome links_dispatch(varnell_app_lib::state::Shell& /*shell*/,
                                                   const std::string& /*method*/,
                                                   const varnell_core::json::Value& /*params*/) {
  return varnell_core::bridge::BridgeOutcome::not_handled();
}

}  // namespace varnell_app::native::links
