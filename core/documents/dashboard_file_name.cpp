/*
 * Gives Gran Turismo 7 the bare name and builds the others from their id.
 */
#include "documents/dashboard_file_name.h"

namespace varnell_core::documents {

std::string dashboard_file_name(model::GameId game) {
  if (game == model::GameId::Gt7) return "dashboard.json";
  return "dashboard-" + std::string(model::game_id_str(game)) + ".json";
}

}  // namespace varnell_core::documents
