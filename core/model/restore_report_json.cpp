#include "model/restore_report_json.h"

#include "json/json.h"

namespace varnell_core::model {

void write_restore_report(json::Writer& out, const RestoreReport& r) {
  out.begin_object();
  out.key("setupsAdded").uinteger(r.setupsAdded);
  out.key("sessionsAdded").uinteger(r.sessionsAdded);
  out.key("lapsAdded").uinteger(r.lapsAdded);
  out.key("referencesAdded").uinteger(r.referencesAdded);
  out.key("eventsAdded").uinteger(r.eventsAdded);
  out.key("filesAdded").uinteger(r.filesAdded);
  out.key("skipped").uinteger(r.skipped);
  out.key("warnings").array(r.warnings, &json::Writer::string);
  out.end_object();
}

}  // namespace varnell_core::model
