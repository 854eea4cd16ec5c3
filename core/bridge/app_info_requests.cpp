#include "bridge/app_info_requests.h"

#include "games/game_registry.h"
#include "normalized/catalogue_json.h"

namespace varnell_core::bridge {

Result<json::Value> games_request(const Request&) { return games::games_request_answer(); }

Result<json::Value> registry_request(const Request&) {
  return normalized::registry_request_answer();
}

}  // namespace varnell_core::bridge
