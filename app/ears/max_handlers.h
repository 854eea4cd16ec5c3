#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "app/ears/ears.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::engine {
struct Command;
}

// The four request methods of Max's hearing, answered for the shell's native router.
namespace varnell_app::ears {

// Sends one engine command (the shell's `send_engine_command` over its sender); answers
// nothing, a failed send is dropped.
using CommandSender = std::function<void(varnell_core::engine::Command)>;

// `max_audio` uses at most 8 s of 16-bit samples; the rest of `pcm` is only checked.
inline constexpr std::size_t kMaxPcmBytes = 256'000;

// `max_config`'s parameters: a flag missing or not a boolean is false; `lang` missing or not
// a string is "pt-BR".
EarsSettings read_engineer_settings(const varnell_core::json::Value& params);

// {"error": text or null, "got": n, "model": text, "total": n}
varnell_core::json::Value max_status_json(const SpeechModelStatus& status);

// 16-bit signed little-endian samples divided by 32,768; a trailing odd byte is ignored.
std::vector<float> pcm_samples(std::span<const std::uint8_t> bytes);

// Answer null; the router then hands `lang` to the Discord bot.
varnell_core::Result<varnell_core::json::Value> max_config(Ears& ears,
                                                           const varnell_core::json::Value& params);
varnell_core::Result<varnell_core::json::Value> max_status(const Ears& ears);
varnell_core::Result<varnell_core::json::Value> max_prepare(Ears& ears);
// Decodes `pcm` (base64; missing is empty), recognises it in the settings' language and sends
// a non-empty text as `maxHeard` with the comments flag. Answer {"text": text}. Errors: the
// base64 decoder's text, the recognition's. Runs on the shell's blocking pool.
varnell_core::Result<varnell_core::json::Value> max_audio(Ears& ears,
                                                          const varnell_core::json::Value& params,
                                                          const CommandSender& send);

}  // namespace varnell_app::ears
