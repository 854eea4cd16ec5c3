#include "bridge/bridge.h"

#include "bridge/method_index.h"
#include "bridge/params.h"

namespace varnell_core::bridge {

BridgeOutcome bridge_call(std::string_view method, const json::Value& params,
                          const std::filesystem::path& data_dir, const CommandSink& command_sink) {
  const games::GameId game = request_game(params);
  const Method* found = find_method(method);
  if (found == nullptr) return BridgeOutcome::not_handled();
  const Request request{method, params, game, data_dir, command_sink};
  auto result = found->handler(request);
  if (!result) return BridgeOutcome::failure(std::move(result).error());
  return BridgeOutcome::answer(std::move(result).value());
}

}  // namespace varnell_core::bridge
