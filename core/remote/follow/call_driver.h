#pragma once

// The waiting side of one request sent to the followed driver: a task on the link's runtime
// that ends the request's answer slot with the driver's outcome, with "connection lost" when
// the reply slot closes without one, or after the call limit with "the driver's app did not
// answer" (its entry taken out of the call table first, so a late reply is dropped). Nothing
// cancels it and nothing waits for it; no thread is held while it waits.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "async/oneshot.h"
#include "base/result.h"
#include "remote/follow/follow_policy.h"
#include "remote/link_mode.h"

namespace varnell_core::async {
class Runtime;
}  // namespace varnell_core::async

namespace varnell_core::remote::follow {

// What a call carries: the driver's `result` as compact JSON text ("null" without one), or an
// error text (the driver's, or one of the call's own).
using CallOutcome = Result<std::string>;

// Starts the call on `runtime` and returns at once. `reply` is the waiting end of the slot
// entered in `pending_calls` under `request_id` (before the request was queued); `answer`
// is completed exactly once, or dropped with its outcome when its receiver is gone. The limit
// counts from this call. When the reply and the limit are both there at one look, the reply
// wins.
void call_driver(async::OneshotReceiver<CallOutcome> reply, std::uint64_t request_id,
                 async::OneshotSender<CallOutcome> answer,
                 std::shared_ptr<PendingCalls> pending_calls, async::Runtime& runtime,
                 std::chrono::milliseconds limit = kCallLimit);

}  // namespace varnell_core::remote::follow
