#include "bridge/method_index.h"

// Each request family keeps its handlers and its table of names in a file of its own
// (bridge/<family>_requests.h / .cpp, or a header of the family's module) and is known
// here by one row of kFamilies.
//
// To add a family:
//   1. declare `inline constexpr Method k<Family>Methods[] = {{"name", handler}, ...};` in
//      its header (handlers: `Result<json::Value> name(const Request&)`);
//   2. include that header below and add `k<Family>Methods,` as one line of kFamilies;
//   3. when the handlers live in another module, add it to DEPS in bridge/CMakeLists.txt.
// Order does not matter; a name given twice or out of 3..31 bytes fails the build.
#include "bridge/app_info_requests.h"
#include "bridge/comparison_requests.h"
#include "bridge/document_requests.h"
#include "bridge/engine_requests.h"
#include "bridge/export_requests.h"
#include "bridge/lap_requests.h"
#include "bridge/local_address_requests.h"
#include "bridge/log_requests.h"
#include "bridge/race_history_requests.h"
#include "bridge/ranking_requests.h"
#include "bridge/reference_lap_requests.h"
#include "bridge/session_analysis_requests.h"
#include "bridge/session_requests.h"
#include "bridge/setup_requests.h"
#include "bridge/track_pack_refresh_requests.h"
#include "bridge/track_requests.h"
#include "bridge/track_world_requests.h"
#include "bridge/training_requests.h"
#include "bridge/version_requests.h"

namespace varnell_core::bridge {
namespace {

constexpr std::span<const Method> kFamilies[] = {
    // clang-format off
    kAppInfoMethods,
    kComparisonMethods,
    kDocumentMethods,
    kEngineMethods,
    kExportMethods,
    kLapMethods,
    kLocalAddressMethods,
    kLogMethods,
    kRaceHistoryMethods,
    kRankingMethods,
    kReferenceLapMethods,
    kSessionMethods,
    kSessionAnalysisMethods,
    kSetupMethods,
    kTrackMethods,
    kTrackPackRefreshMethods,
    kTrackWorldMethods,
    kTrainingMethods,
    kVersionMethods,
    // clang-format on
};

constexpr auto kIndex = make_method_index<method_count(kFamilies)>(kFamilies);

}  // namespace

const Method* find_method(std::string_view name) { return kIndex.find(name); }

std::span<const Method> all_methods() { return kIndex.methods; }

}  // namespace varnell_core::bridge
