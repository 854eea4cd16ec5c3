#pragma once

// The computer's local network addresses, shown to the user for setting up a game's
// telemetry target. Takes no parameter.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// A JSON array of dotted IPv4 texts, best first (wired and Wi-Fi adapters first); empty
// when the computer has no private address on a real local adapter.
Result<json::Value> local_addresses_request(const Request& request);

inline constexpr Method kLocalAddressMethods[] = {
    {"local_addresses", local_addresses_request},
};

}  // namespace varnell_core::bridge
