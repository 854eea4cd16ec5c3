/*
 * Turns an updater snapshot into the JSON that the main window receives. The snapshot becomes an
 * object with its phase spelled out as text, and the event form wraps that same object, so an
 * answer and a pushed event share one shape. A separate check tells from the phase and the restart
 * flag whether the updater is occupied.
 */
#include "app/updater/updater_status.h"

#include "json/json.h"

namespace varnell_app::updater {

namespace json = varnell_core::json;

std::string_view phase_name(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Unsupported: return "unsupported";
    case UpdatePhase::Idle: return "idle";
    case UpdatePhase::Checking: return "checking";
    case UpdatePhase::Available: return "available";
    case UpdatePhase::Downloading: return "downloading";
    case UpdatePhase::Preparing: return "preparing";
    case UpdatePhase::Installing: return "installing";
    case UpdatePhase::RestartRequired: return "restartRequired";
    case UpdatePhase::Error: return "error";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "error";
}

bool is_busy(const UpdaterStatus& status) {
  switch (status.phase) {
    case UpdatePhase::Checking:
    case UpdatePhase::Downloading:
    case UpdatePhase::Preparing:
    case UpdatePhase::Installing: return true;
    // The flag decides here, not the phase: Idle with restartRequired set is busy, while the
    // RestartRequired phase with the flag clear is not.
    default: return status.restartRequired;
  }
}

json::Value updater_status_value(const UpdaterStatus& s) {
  json::Value v = json::Value::object();
  v["phase"] = phase_name(s.phase);
  v["currentVersion"] = s.currentVersion;
  if (s.available) {
    json::Value a = json::Value::object();
    a["version"] = s.available->version;
    a["notes"] = s.available->notes ? json::Value(*s.available->notes) : json::Value(nullptr);
    v["available"] = std::move(a);
  } else {
    v["available"] = nullptr;
  }
  v["downloadedBytes"] = s.downloadedBytes;
  // A known total of 0 is written as 0; only an unknown one becomes null.
  v["totalBytes"] = s.totalBytes ? json::Value(*s.totalBytes) : json::Value(nullptr);
  v["blocker"] = s.blocker ? json::Value(*s.blocker) : json::Value(nullptr);
  v["unsupportedReason"] =
      s.unsupportedReason ? json::Value(*s.unsupportedReason) : json::Value(nullptr);
  if (s.error) {
    json::Value e = json::Value::object();
    e["code"] = s.error->code;
    e["detail"] = s.error->detail;
    v["error"] = std::move(e);
  } else {
    v["error"] = nullptr;
  }
  v["restartRequired"] = s.restartRequired;
  return v;
}

std::string update_event_text(const UpdaterStatus& status) {
  json::Writer w;
  w.begin_object().key("t").string("update").key("d").value(updater_status_value(status));
  return w.end_object().take();
}

}  // namespace varnell_app::updater
