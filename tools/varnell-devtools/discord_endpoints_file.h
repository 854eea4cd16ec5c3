#pragma once

#include <string>

#include "base/result.h"
#include "discord/rest/endpoints.h"

// The endpoints file that `varnell-devtools discord-fake` writes, read by the tools that point
// a real bot controller at the fake.
namespace varnell_devtools {

// {"rest","gateway","web","ca"}: the three addresses as texts and the CA's PEM file. Refused
// with "endpoints must be on loopback" unless the REST and gateway hosts are literal
// loopback addresses.
varnell_core::Result<varnell_discord::rest::DiscordEndpoints> read_discord_endpoints(
    const std::string& path);

}  // namespace varnell_devtools
