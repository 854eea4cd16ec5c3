#include "documents/dashboard_file_name.h"

namespace varnell_core::documents {

std::string dashboard_file_name(games::GameId game) {
  if (game == games::GameId::Gt7) return "dashboard.json";
  return "dashboard-" + std::string(games::game_id_str(game)) + ".json";
}

}  // namespace varnell_core::documents
