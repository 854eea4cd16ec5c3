/*
 * Builds the callables that link the overlay server to the page assets, the core bridge and the
 * engine. The returned closures own what they capture, so they can outlive the call that made
 * them.
 */
#include "app/startup/closures.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/assets/page_asset.h"

namespace varnell_app::startup {

std::optional<core::overlay::OverlayAsset> resolve_asset(std::string_view path) {
  auto asset = varnell_app::assets::resolve_page_asset(path);
  if (!asset) return std::nullopt;
  return core::overlay::OverlayAsset{
      std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end()),
      std::string(asset->mime)};
}

core::overlay::RequestLink bridge_call_closure(std::filesystem::path data_dir) {
  return [dir = std::move(data_dir)](std::string_view method, const core::json::Value& params) {
    return core::bridge::bridge_call(method, params, dir, discard_engine_command);
  };
}

void discard_engine_command(core::engine::Command /*command*/) {}

core::overlay::ClientConnectedHandler overlay_snapshot_hook(
    core::engine::loop::CommandSender sender) {
  // A std::mutex can be neither copied nor moved, so it lives with the sender behind a shared
  // pointer. Copies of the handler then share one sender and one lock, and sends go one at a time.
  auto held = std::make_shared<std::pair<std::mutex, core::engine::loop::CommandSender>>();
  held->second = std::move(sender);
  return [held] {
    std::lock_guard lock(held->first);
    held->second.send(core::engine::Command{core::engine::command::RequestSnapshot{}});
  };
}

}  // namespace varnell_app::startup
