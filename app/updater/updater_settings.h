#pragma once

// The update settings this build carries: the application configuration's updater values
// and the maker's host. Any thread.

#include "app/config/app_config.h"
#include "app/updater/backend/update_settings.h"

namespace varnell_app::updater {

backend::UpdateSettings build_update_settings(const config::AppConfig& config);

}  // namespace varnell_app::updater
