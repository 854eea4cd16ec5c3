#pragma once

#include <optional>
#include <string_view>

#include "app/ears/ears.h"
#include "app/native/engine_sender/engine_sender.h"
#include "base/result.h"
#include "discord/speech/discord_speech.h"
#include "json/json_fwd.h"

namespace varnell_app::native {

// What the Max methods of `dispatch_native` work on; all shared with the shell's services.
struct MaxServices {
  varnell_app::ears::Ears& ears;
  engine_sender::EngineSender& engine;
  varnell_discord::speech::BotSpeech& discord;
};

// True for `max_config`, `max_status`, `max_prepare` and `max_audio`.
bool is_max_request(std::string_view method);
// `max_audio` runs on the blocking pool; the others on the request worker.
bool runs_on_blocking_pool(std::string_view method);

// Answers one of the four methods with its handler (none for any other method); a handler's
// error is the request's error text. After `max_config` the request's `lang` goes to the
// Discord bot as its clips' language.
std::optional<varnell_core::Result<varnell_core::json::Value>> dispatch_max_request(
    MaxServices& services, std::string_view method, const varnell_core::json::Value& params);

}  // namespace varnell_app::native
