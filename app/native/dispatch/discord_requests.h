#pragma once

// The Discord bot's request methods (`discord_status`, `discord_enable`, `discord_volume`,
// `discord_save`, `discord_test`, `discord_forget`, `discord_open`), each a job of its own on
// the blocking pool (a save waits on the token check, a test on the bot), answered by
// `discord_dispatch` over the shell's Discord state with the shell's opener; any other name
// beginning "discord_" is refused there ("unknown method …"). The app's own windows only:
// not the overlay's, not an engineer's. Without a Discord state they are unknown.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

struct RequestRow;

std::span<const varnell_app::lib::requests::NativeRow> discord_requests();

// The row every other "discord_…" name finds.
const RequestRow& discord_catch_all();

}  // namespace varnell_app::native::dispatch
