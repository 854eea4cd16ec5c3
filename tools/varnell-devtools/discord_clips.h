#pragma once

#include <filesystem>
#include <optional>

#include "discord/bot/bot_command.h"

// The clips the bot controller of `varnell-devtools discord` plays.
namespace varnell_devtools {

// The shell's resolver over the embedded clips; with `clips_dir`, the file DIR/NAME.mp3
// instead, under the same name rule (nothing for a name holding ".." or a character other
// than ASCII letters, digits, "-", "/" and "_"), for builds that embed no clips. A file that
// is not a regular one or holds more than 16 MiB answers nothing.
varnell_discord::bot::ClipResolver discord_clip_resolver(
    std::optional<std::filesystem::path> clips_dir);

}  // namespace varnell_devtools
