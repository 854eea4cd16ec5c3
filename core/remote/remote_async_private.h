#pragma once

// The link's tasks on its runtime, for the module's own .cpp files: the one header of
// core/remote/ that brings the asynchronous I/O library in (through async/await.h).

#include <memory>

#include "async/await.h"
#include "remote/link_mode.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote {

inline constexpr std::string_view kLogTarget = "gt7::remote";

// The engineer side's writer of one connection (spawn_request_writer).
async::Task<void> request_writer(async::QueueReceiver<LinkBuffer> queue,
                                 std::shared_ptr<wire::LinkSendStream> stream);

}  // namespace varnell_core::remote
