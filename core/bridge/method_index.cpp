#include "bridge/method_index.h"

// Each request family is a file of its own (bridge/<family>_requests.h / .cpp): its
// handlers, file-local with their contracts beside them, and its table of names, which the
// header exports as `<family>_methods()`. The index joins the tables at its first use.
//
// To add a family:
//   1. in its .cpp, define the handlers (`Result<json::Value> name(const Request&)`) and
//      `constexpr Method kTable[] = {{"name", handler, marks}, ...};` in an unnamed namespace,
//      then `std::span<const Method> <family>_methods()` returning the table; the marks
//      (bridge/request_marks.h) say which lists the name is on (`kEngineer`, the engineers';
//      `kOverlayAndEngineer`, the overlay's too; `{}`, the windows' alone), its path check and
//      its "synced" event; a core method runs on the request's worker under a write permit;
//   2. declare `<family>_methods()` in its header, include that header below and add
//      `<family>_methods(),` as one line of method_families();
//   3. when the handlers use another module, add it to DEPS in bridge/CMakeLists.txt.
// Order does not matter; a name given twice or out of 3..31 bytes fails the test
// MethodIndex.EveryFamilyJoinsIntoOneIndex, and the program stops at its first request.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/app_info_requests.h"
#include "bridge/comparison_requests.h"
#include "bridge/document_requests.h"
#include "bridge/engine_requests.h"
#include "bridge/export_laps_request.h"
#include "bridge/lap_requests.h"
#include "bridge/local_address_requests.h"
#include "bridge/log_requests.h"
#include "bridge/multilap_requests.h"
#include "bridge/race_history_requests.h"
#include "bridge/ranking_requests.h"
#include "bridge/reference_lap_requests.h"
#include "bridge/request.h"
#include "bridge/session_analysis_requests.h"
#include "bridge/session_file_requests.h"
#include "bridge/session_report_request.h"
#include "bridge/session_requests.h"
#include "bridge/setup_compare_requests.h"
#include "bridge/setup_requests.h"
#include "bridge/track_pack_refresh_requests.h"
#include "bridge/track_requests.h"
#include "bridge/track_world_requests.h"
#include "bridge/training_requests.h"
#include "bridge/version_requests.h"
#include "log/log.h"

namespace varnell_core::bridge {
namespace {

constexpr std::string_view kBridgeLog = "varnell_core::bridge";

MethodIndex joined_or_stop() {
  auto joined = make_method_index(method_families());
  if (!joined) {
    // Serving part of the methods, or the wrong one for a name, would hide the fault.
    log::error(kBridgeLog, joined.error());
    std::fprintf(stderr, "%s\n", joined.error().c_str());
    std::abort();
  }
  return std::move(joined).value();
}

// `inline` so that g++ folds it into find_method, which it does not by itself: past the
// first call a lookup then pays one guard load for it (BM_FindMethod).
inline const MethodIndex& method_index() {
  static const MethodIndex kIndex = joined_or_stop();
  return kIndex;
}

}  // namespace

Result<MethodIndex> make_method_index(std::span<const std::span<const Method>> families) {
  return MethodIndex::join(families);
}

std::span<const std::span<const Method>> method_families() {
  static const std::span<const Method> kFamilies[] = {
      // clang-format off
      app_info_methods(),
      comparison_methods(),
      document_methods(),
      engine_methods(),
      export_laps_methods(),
      lap_methods(),
      local_address_methods(),
      log_methods(),
      multilap_methods(),
      race_history_methods(),
      ranking_methods(),
      reference_lap_methods(),
      session_methods(),
      session_analysis_methods(),
      session_file_methods(),
      session_report_methods(),
      setup_methods(),
      setup_compare_methods(),
      track_methods(),
      track_pack_refresh_methods(),
      track_world_methods(),
      training_methods(),
      version_methods(),
      // clang-format on
  };
  return kFamilies;
}

const Method* find_method(std::string_view name) { return method_index().find(name); }

std::span<const Method> all_methods() { return method_index().methods(); }

}  // namespace varnell_core::bridge
