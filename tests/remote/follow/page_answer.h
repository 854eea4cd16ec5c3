#pragma once

// The page's side of a call to the driver in the tests: its answer, waited for on the test's
// thread.

#include <chrono>
#include <optional>
#include <string>

#include "async/blocking_select.h"
#include "remote/follow/call_driver.h"

namespace varnell_core::remote::follow::testing {

// The page's answer as "result: …" or "error: …", "none" when `within` passed first.
inline std::string answer_of(async::OneshotReceiver<CallOutcome>& page,
                             std::chrono::milliseconds within) {
  async::Deadline deadline(std::chrono::steady_clock::now() + within);
  async::select_blocking(page, deadline);
  std::optional<CallOutcome> answer = page.try_receive();
  if (!answer) return "none";
  return *answer ? "result: " + **answer : "error: " + answer->error();
}

}  // namespace varnell_core::remote::follow::testing
