/*
 * Compares, builds and serialises the link's status, one record in which the role decides which
 * fields count. sharing_status() and engineer_status() fill the fields of their role and leave the
 * others at their defaults. Comparison and JSON then read that same set, so a field added to a
 * role has to be added in all three places.
 */
#include "remote/remote_status.h"

#include <utility>

#include "json/json.h"

namespace varnell_core::remote {

// Fields of other roles are ignored: two Off statuses are equal even if their `code` differs.
// emit_remote_status() relies on this to skip events that would show nothing new.
bool operator==(const RemoteStatus& a, const RemoteStatus& b) {
  if (a.role != b.role) return false;
  switch (a.role) {
    case RemoteRole::Off: return true;
    case RemoteRole::Sharing: return a.code == b.code && a.engineers == b.engineers;
    case RemoteRole::Engineer:
      return a.state == b.state && a.driver == b.driver && a.path == b.path && a.error == b.error;
  }
  return false;
}

RemoteStatus sharing_status(std::string code, std::vector<EngineerInfo> engineers) {
  RemoteStatus status;
  status.role = RemoteRole::Sharing;
  status.code = std::move(code);
  status.engineers = std::move(engineers);
  return status;
}

RemoteStatus engineer_status(std::string state, std::optional<std::string> driver,
                             std::optional<std::string> path, std::optional<std::string> error) {
  RemoteStatus status;
  status.role = RemoteRole::Engineer;
  status.state = std::move(state);
  status.driver = std::move(driver);
  status.path = std::move(path);
  status.error = std::move(error);
  return status;
}

namespace {
// An absent text becomes JSON null, so the engineer object has the same keys in every state.
json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}
}  // namespace

json::Value remote_status_json(const RemoteStatus& status) {
  json::Value answer = json::Value::object();
  switch (status.role) {
    case RemoteRole::Off: answer["role"] = "off"; break;
    case RemoteRole::Sharing: {
      json::Value engineers = json::Value::array();
      for (const EngineerInfo& info : status.engineers) {
        json::Value entry = json::Value::object();
        entry["id"] = info.id;
        entry["name"] = info.name;
        entry["path"] = info.path;
        engineers.push_back(std::move(entry));
      }
      answer["code"] = status.code;
      answer["engineers"] = std::move(engineers);
      answer["role"] = "sharing";
      break;
    }
    case RemoteRole::Engineer:
      answer["driver"] = text_or_null(status.driver);
      answer["error"] = text_or_null(status.error);
      answer["path"] = text_or_null(status.path);
      answer["role"] = "engineer";
      answer["state"] = status.state;
      break;
  }
  return answer;
}

// Wraps the status as the data of a "remote" event: an Off status gives
// {"d":{"role":"off"},"t":"remote"}.
std::string remote_event_text(const RemoteStatus& status) {
  json::Value event = json::Value::object();
  event["d"] = remote_status_json(status);
  event["t"] = "remote";
  return json::dump(event);
}

}  // namespace varnell_core::remote
