/*
 * Copies the updater values and the maker's host from the configuration into backend settings.
 */
#include "app/updater/updater_settings.h"

namespace varnell_app::updater {

backend::UpdateSettings build_update_settings(const config::AppConfig& config) {
  backend::UpdateSettings s;
  // With no endpoints listed, the endpoint keeps its default; otherwise only the first is used.
  if (!config.updater.endpoints.empty()) s.endpoint = config.updater.endpoints.front();
  s.publicKey = config.updater.pubkey;
  s.makerHost = config.makerHost;
  s.artifact = config.updater.artifact;
  s.installer = config.updater.installer;
  s.maxBytes = config.updater.maxBytes;
  return s;
}

}  // namespace varnell_app::updater
