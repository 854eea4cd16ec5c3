#pragma once

// The link's rule for the shell's exclusive data operations (backup export and restore, an
// update's installation): none while the app follows a driver, whose data the windows show.

#include <chrono>

#include "base/result.h"

namespace varnell_core::gate {
class AppDataGate;
}  // namespace varnell_core::gate

namespace varnell_core::remote {
struct RemoteLink;
}  // namespace varnell_core::remote

namespace varnell_core::remote::entry {

inline constexpr std::string_view kBackupWhileFollowing =
    "backup unavailable while following a driver";

// How long a begin waits for the running writers to give their permits back.
inline constexpr std::chrono::seconds kExclusiveWait{12};

// Begin (true): "backup unavailable while following a driver" at once while following, the
// gate untouched; otherwise the gate closed to new writers and up to `wait` for the running
// ones ("timed out waiting for app data writes"), then the same refusal if a follow began
// meanwhile. The gate stays closed after a begin that took it, whatever it answered, until
// the caller's end step. End (false): the gate reopened. On the operation's blocking job.
Status<> data_operation_guard(RemoteLink& link, gate::AppDataGate& gate, bool begin,
                              std::chrono::nanoseconds wait = kExclusiveWait);

}  // namespace varnell_core::remote::entry
