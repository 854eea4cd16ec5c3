#pragma once

// The connector the bot runners plug in: `make_voice_connector` on a runtime of its own
// ("varnell-vconn", two workers), apart from the bot's runtime so that a voice handshake or a
// send clock never holds the gateway's threads. The runtime starts at the first connect (a
// program whose bot never joins starts no voice thread) and is kept until the connector is
// destroyed. Every call that uses it is owned by a voice manager that holds the connector, so
// the runtime outlives them; the bot's stop ends its calls before the manager goes.

#include <memory>

#include "discord/voice/connection/voice_connector.h"

namespace varnell_discord::voice::connection {

inline constexpr const char* kVoiceThreadName = "varnell-vconn";

// Any thread. A runtime that cannot start fails that connect as "establishing connection
// failed"; the next connect tries again.
std::shared_ptr<VoiceConnector> make_bot_voice_connector(VoiceConnectorOptions options);

}  // namespace varnell_discord::voice::connection
