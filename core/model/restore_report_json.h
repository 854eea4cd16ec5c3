#pragma once

// The JSON form of a restore's report, as the restore's answer and the "dataRestored" notice
// carry it. Any thread.

#include "json/json_fwd.h"
#include "model/restore_report.h"

namespace varnell_core::model {

// {"setupsAdded","sessionsAdded","lapsAdded","referencesAdded","eventsAdded","filesAdded",
// "skipped","warnings":[…]} in that order.
void write_restore_report(json::Writer& out, const RestoreReport& report);

}  // namespace varnell_core::model
