/*
 * Gives the JSON text of a call tier; a value outside the enum reads as "info".
 */
#include "engine/events/engineer_call.h"

namespace varnell_core::engine::events {

std::string_view call_tier_text(CallTier tier) {
  switch (tier) {
    case CallTier::Important: return "important";
    case CallTier::Critical: return "critical";
    case CallTier::Info: break;
  }
  return "info";
}

}  // namespace varnell_core::engine::events
