/*
 * Names the "max_" requests, tells which of them belongs on the blocking pool, and answers them
 * through the ears handlers. dispatch_max_request does not switch threads itself, so a caller has
 * to ask runs_on_blocking_pool beforehand. The list in is_max_request and the branches of the
 * dispatcher must be kept in step.
 */
#include "app/native/max_requests.h"

#include <string>

#include "app/ears/max_handlers.h"
#include "json/value.h"

namespace varnell_app::native {

namespace ears = varnell_app::ears;
using varnell_core::json::Value;

bool is_max_request(std::string_view method) {
  return method == "max_config" || method == "max_status" || method == "max_prepare" ||
         method == "max_audio";
}

bool runs_on_blocking_pool(std::string_view method) { return method == "max_audio"; }

std::optional<varnell_core::Result<Value>> dispatch_max_request(MaxServices& services,
                                                                std::string_view method,
                                                                const Value& params) {
  if (method == "max_config") {
    auto answer = ears::max_config(services.ears, params);
    // The bot gets the language after the ears have handled the params, and whether or not their
    // answer is an error.
    services.discord.set_discord_lang(ears::read_engineer_settings(params).lang);
    return answer;
  }
  if (method == "max_status") return ears::max_status(services.ears);
  if (method == "max_prepare") return ears::max_prepare(services.ears);
  if (method == "max_audio") {
    engine_sender::EngineSender& engine = services.engine;
    return ears::max_audio(services.ears, params, [&engine](varnell_core::engine::Command command) {
      engine_sender::send_engine_command(engine, std::move(command));
    });
  }
  // An empty optional means the method is not one of these; a failed request is a Result holding
  // an error.
  return std::nullopt;
}

}  // namespace varnell_app::native
