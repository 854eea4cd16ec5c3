#pragma once

// The one synchronous exchange with the recorder: the answer to `Finish`, sent once by the
// recorder thread and awaited by the engine thread with a time limit.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/reply.h"

namespace varnell_core::recorder {

// The recorder's last error text, or none.
using FinishAnswer = std::optional<std::string>;

// The recorder's end, moved into the `Finish` message; dropping it unanswered (the recorder
// has ended) wakes the waiter with that reason.
using FinishReplySender = util::ReplySender<FinishAnswer>;
// The engine's end of one `Finish`.
using FinishReplyReceiver = util::ReplyReceiver<FinishAnswer>;

inline std::pair<FinishReplySender, FinishReplyReceiver> finish_reply() {
  return util::reply_channel<FinishAnswer>();
}

// Why no answer came, in the recorder's words.
constexpr std::string_view finish_wait_text(util::NoReply why) {
  return why == util::NoReply::TimedOut ? "timed out waiting for the recorder"
                                        : "the recorder has ended";
}

}  // namespace varnell_core::recorder
