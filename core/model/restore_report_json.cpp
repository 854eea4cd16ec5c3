/*
 * Writes a restore report as one JSON object, using a constant table that pairs each key with the
 * member it reads.
 */
#include "model/restore_report_json.h"

#include "json/record_form.h"

namespace varnell_core::model {

namespace {
// A counter added to RestoreReport reaches the JSON only once it is listed here, at the place its
// key should take.
constexpr json::WriteForm kRestoreReportForm{
    json::put("setupsAdded", &RestoreReport::setupsAdded),
    json::put("sessionsAdded", &RestoreReport::sessionsAdded),
    json::put("lapsAdded", &RestoreReport::lapsAdded),
    json::put("referencesAdded", &RestoreReport::referencesAdded),
    json::put("eventsAdded", &RestoreReport::eventsAdded),
    json::put("filesAdded", &RestoreReport::filesAdded),
    json::put("skipped", &RestoreReport::skipped),
    json::put("warnings", &RestoreReport::warnings)};
}  // namespace

void write_restore_report(json::Writer& out, const RestoreReport& r) {
  kRestoreReportForm.write(out, r);
}

}  // namespace varnell_core::model
