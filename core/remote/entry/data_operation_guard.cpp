#include "remote/entry/data_operation_guard.h"

#include <cstdint>
#include <string>

#include "gate/app_data_gate.h"
#include "remote/remote_link.h"

namespace varnell_core::remote::entry {

Status<> data_operation_guard(RemoteLink& link, gate::AppDataGate& gate, bool begin,
                              std::chrono::nanoseconds wait) {
  if (!begin) {
    gate::unlock_app_data_exclusive(gate);
    return ok_status();
  }
  // Refused before the gate closes: closing it first would hold every write of this app up
  // to the wait's end for an operation that is refused anyway.
  if (link.following.load()) return fail(std::string(kBackupWhileFollowing));
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds);
  VARNELL_TRY(gate::lock_app_data_exclusive(gate, static_cast<std::uint64_t>(seconds.count()),
                                            static_cast<std::uint32_t>(nanos.count())));
  if (link.following.load()) return fail(std::string(kBackupWhileFollowing));
  return ok_status();
}

}  // namespace varnell_core::remote::entry
