/*
 * Loads and saves the settings and dashboards by joining the JSON check, the file naming, the
 * folder lock and the atomic write. A save checks its text first, then takes the lock, then
 * writes; a load goes straight to read_json_document.
 */
#include "documents/document_store.h"

#include "documents/dashboard_file_name.h"
#include "documents/json_document.h"
#include "util/atomic_file.h"
#include "util/data_dir_lock.h"

namespace varnell_core::documents {

namespace {

Status<> save_locked(const std::filesystem::path& data_dir, std::string_view name,
                     std::string_view json, unsigned copies) {
  // `held` has to stay a named local: it keeps the lock until the write below has returned. If
  // locking fails, the macro returns that error and nothing is written.
  VARNELL_ASSIGN_OR_RETURN(const auto held, util::lock_data_dir(data_dir));
  return util::write_file_atomic(data_dir / name, json, copies);
}

}  // namespace

std::optional<std::string> load_app_settings(const std::filesystem::path& data_dir) {
  return read_json_document(data_dir, kSettingsFileName);
}

std::optional<std::string> load_document(const std::filesystem::path& data_dir,
                                         model::GameId game) {
  return read_json_document(data_dir, dashboard_file_name(game));
}

Status<> save_app_settings(const std::filesystem::path& data_dir, std::string_view json) {
  if (auto valid = check_json_document(json); !valid) return valid;
  return save_locked(data_dir, kSettingsFileName, json, kSettingsCopies);
}

Status<> save_document(const std::filesystem::path& data_dir, model::GameId game,
                       std::string_view json) {
  // Checked before locking, so a refused text never waits for the folder.
  if (auto valid = check_json_document(json); !valid)
    return fail(std::string(kRefusingInvalidJson) + std::move(valid).error());
  return save_locked(data_dir, dashboard_file_name(game), json, kDashboardCopies);
}

}  // namespace varnell_core::documents
