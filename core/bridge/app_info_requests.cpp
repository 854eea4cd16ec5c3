#include "bridge/app_info_requests.h"

#include <algorithm>
#include <cstdint>

#include "bridge/request_database.h"
#include "games/game_registry.h"
#include "log/file_logger.h"
#include "log/log_tail.h"
#include "normalized/catalogue_json.h"
#include "storage/db/storage_usage.h"
#include "util/unicode.h"

namespace varnell_core::bridge {

Result<json::Value> diagnostic_log_request(const Request& request) {
  return json::Value(
      util::utf8_lossy(log::read_log_tail(log::logs_dir(request.data_dir), kDiagnosticLogBytes)));
}

Result<json::Value> games_request(const Request&) { return games::games_request_answer(); }

Result<json::Value> registry_request(const Request&) {
  return normalized::registry_request_answer();
}

Result<json::Value> storage_info_request(const Request& request) {
  storage::db::StorageSummary summary;
  // Without a readable database the folder holds nothing to count.
  auto counted = on_request_database(request.data_dir, [](auto& database) {
    return Result<storage::db::StorageSummary>(storage::db::storage_summary(database));
  });
  if (counted) summary = *counted;
  json::Value out = json::Value::object();
  out["dataDir"] = request.data_dir.string();
  // Unsigned in the answer: a crafted file's negative sizes count as nothing.
  out["recordingsBytes"] = static_cast<std::uint64_t>(std::max<std::int64_t>(summary.bytes, 0));
  out["sessions"] = static_cast<std::uint64_t>(std::max<std::int64_t>(summary.sessions, 0));
  return out;
}

}  // namespace varnell_core::bridge
