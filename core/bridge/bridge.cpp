#include "bridge/bridge.h"

#include <exception>

#include "bridge/method_index.h"
#include "bridge/params.h"
#include "platform/data_dir.h"

namespace varnell_core::bridge {

BridgeOutcome run_method(const Method& method, const json::Value& params,
                         const std::filesystem::path& data_dir, const CommandSink& command_sink) {
  // An empty or relative folder would put "gt7.db" and the packs wherever the caller runs.
  if (!platform::usable_data_dir(data_dir))
    return BridgeOutcome::failure(std::string(platform::kDataDirNotAbsolute));
  // The one edge that catches: nothing a handler throws (an allocation, the random source)
  // escapes into the caller's thread.
  try {
    const model::GameId game = request_game(params);
    const Request request{method.name, params, game, data_dir, command_sink};
    auto result = method.handler(request);
    if (!result) return BridgeOutcome::failure(std::move(result).error());
    return BridgeOutcome::answer(std::move(result).value());
  } catch (const std::exception& e) {
    return BridgeOutcome::failure(std::string("internal error: ") + e.what());
  } catch (...) {
    return BridgeOutcome::failure("internal error: unknown exception");
  }
}

BridgeOutcome bridge_call(std::string_view method, const json::Value& params,
                          const std::filesystem::path& data_dir, const CommandSink& command_sink) {
  const Method* found = find_method(method);
  if (found == nullptr) return BridgeOutcome::not_handled();
  return run_method(*found, params, data_dir, command_sink);
}

}  // namespace varnell_core::bridge
