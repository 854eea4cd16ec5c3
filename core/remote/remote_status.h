#pragma once

// The link's status as the windows see it, its JSON form and its "remote" event.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_fwd.h"

namespace varnell_core::remote {

enum class RemoteRole : std::uint8_t { Off = 0, Sharing = 1, Engineer = 2 };

// One admitted engineer in the sharing status.
struct EngineerInfo {
  std::uint64_t id = 0;  // from the link's next_id at admission
  std::string name;
  std::string path;  // "direct", "relay" or "connecting"
  bool operator==(const EngineerInfo&) const = default;
};

// Only the fields of its role count (operator==, the JSON form); the others stay empty.
struct RemoteStatus {
  RemoteRole role = RemoteRole::Off;
  // Sharing: the engineer code and the engineers in the order of admission.
  std::string code;
  std::vector<EngineerInfo> engineers;
  // Engineer: "connecting", "connected" or "reconnecting"; the driver's display name, the
  // connection path and the reason of the last failure, each absent when unknown.
  std::string state;
  std::optional<std::string> driver;
  std::optional<std::string> path;
  std::optional<std::string> error;
};

// Same role and equal fields of that role (texts byte for byte, lists element by element).
bool operator==(const RemoteStatus& a, const RemoteStatus& b);

RemoteStatus sharing_status(std::string code, std::vector<EngineerInfo> engineers);
RemoteStatus engineer_status(std::string state, std::optional<std::string> driver = std::nullopt,
                             std::optional<std::string> path = std::nullopt,
                             std::optional<std::string> error = std::nullopt);

// off: {"role":"off"}; sharing: {"code","engineers":[{"id","name","path"}],"role"};
// engineer: {"driver","error","path","role","state"}, an absent text as null. The keys of
// each object in ascending byte order; the answer of `remote_status`.
json::Value remote_status_json(const RemoteStatus& status);

// The "remote" event: {"d":<remote_status_json>,"t":"remote"}, compact.
std::string remote_event_text(const RemoteStatus& status);

}  // namespace varnell_core::remote
