#pragma once

// The page side of the shell's two commands: each message a page posts is one JSON text
// {"cmd": NAME, "args": {...}}; `subscribe` hands over the page's channel ({"onEvent":
// {"__channel": N}}), `request` goes to the request router. Any text a page sends is outside
// input: it is read within the JSON kit's budget and never interpreted further here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/lib/router/router.h"
#include "app/lib/runtime/runtime.h"
#include "app/lib/state/shell.h"
#include "base/result.h"
#include "json/json.h"

namespace varnell_app::lib::bridge {

namespace core = varnell_core;

// The largest message text a page may post.
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;

struct BridgeMessage {
  std::string cmd;
  core::json::Value args;  // an object ({} when absent)
};

// Errors: "invalid bridge message" (not JSON, not an object, `cmd` not a text, `args` neither
// absent nor an object), "bridge message too large".
core::Result<BridgeMessage> read_bridge_message(std::string_view text);

// The channel number of a `subscribe` ("subscribe needs a channel" when there is none).
core::Result<std::int64_t> subscribe_channel(const core::json::Value& args);

// The JSON text of one answer to the page.
using Reply = std::function<void(core::Result<std::string> answer)>;
// The window's event channel of that number.
using ChannelFor = std::function<std::shared_ptr<state::EventChannel>(std::int64_t id)>;

// One message of the window `label`: `subscribe` stores the channel and answers null;
// `request` runs through handle_request and answers with its value's text or error; any
// other command answers "unknown command: " and its name. `reply` is called once.
void dispatch_bridge_message(runtime::Runtime& runtime, state::Shell& shell, std::string label,
                             std::string_view text, const ChannelFor& channel_for, Reply reply);

}  // namespace varnell_app::lib::bridge
