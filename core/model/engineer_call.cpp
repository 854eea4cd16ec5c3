/*
 * Maps a call's tier to its word; Info and numbers outside the enum give "info".
 */
#include "model/engineer_call.h"

namespace varnell_core::model {

std::string_view call_tier_text(CallTier tier) {
  switch (tier) {
    case CallTier::Important: return "important";
    case CallTier::Critical: return "critical";
    case CallTier::Info: break;
  }
  return "info";
}

}  // namespace varnell_core::model
