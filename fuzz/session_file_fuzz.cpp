// The shared-session import on any text, and its JSON scanner against the kit's parser: the
// scan, the version test, the typed reading,
// the lap preparation (base64, samples and trace decoders, the analysis) and, when the
// file passes, the store. One database for the run, on tmpfs when scripts/fuzz.sh runs
// it; every session is deleted after each input, so each input meets an empty database.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "json/json.h"
#include "run_database.h"
#include "share/json_scan.h"
#include "share/session_import.h"

namespace db = varnell_core::storage::db;

namespace {

varnell_fuzz::RunDatabase g_db;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_db.open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The import's scanner and the kit's parser agree on what is JSON.
  varnell_core::share::JsonScan scan(text, 0, true);
  std::size_t values = 0;
  const bool scanned = scan.value(values).has_value() && scan.at_end();
  if (scanned != varnell_core::json::parse(text).ok()) std::abort();
  auto summary = varnell_core::share::import_session_file(*g_db, text);
  if (!summary) return 0;
  // A stored import holds what the summary says.
  if (summary->laps < 1 || summary->driver.empty()) std::abort();
  if (!g_db->execute("DELETE FROM sessions")) std::abort();
  return 0;
}
