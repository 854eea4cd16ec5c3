#pragma once

// The Discord bot's clip resolver: embedded voice clips by name. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnell_app::native::files {

// The bytes of the embedded asset "voice/" + name + ".mp3"; none when the name holds ".." or
// any character but ASCII letters, digits, "-", "/" and "_", or there is no such clip.
std::optional<std::vector<std::uint8_t>> resolve_voice_clip(std::string_view name);

// Whether `name` may name a clip at all (the checks above, without the look-up).
bool plausible_clip_name(std::string_view name);

}  // namespace varnell_app::native::files
