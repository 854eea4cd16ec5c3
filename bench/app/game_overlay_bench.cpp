// The game overlay without a toolkit: `overlay_state` as its row answers it (the state value
// under the lock), beside the bare lock and read of the two flags; a shortcut press through
// the handler to the "overlay" event at a subscribed window's channel (in-memory windows),
// beside the broadcast of one event text alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "app/lib/state/subscribers.h"
#include "app/overlay/game_overlay.h"
#include "json/json.h"
#include "support/fake_windows.h"

namespace {

namespace game_overlay = varnell_app::overlay;
namespace state = varnell_app::lib::state;

class CountingChannel final : public state::EventChannel {
 public:
  bool send(std::string_view text) noexcept override {
    bytes += text.size();
    ++texts;
    return true;
  }
  std::size_t bytes = 0, texts = 0;
};

class Accepting final : public game_overlay::ShortcutSeam {
 public:
  bool register_shortcut(const game_overlay::Shortcut&) override { return true; }
  void unregister_shortcut(const game_overlay::Shortcut&) override {}
};

struct OverlayRig {
  std::shared_ptr<state::Subscribers> subscribers = std::make_shared<state::Subscribers>();
  std::shared_ptr<CountingChannel> main = std::make_shared<CountingChannel>();
  std::shared_ptr<game_overlay::GameOverlay> game;
  OverlayRig() {
    state::store_subscriber(*subscribers, "main", main);
    auto subs = subscribers;
    game = std::make_shared<game_overlay::GameOverlay>(game_overlay::OverlaySeams{
        std::make_shared<varnell_test::FakeWindows>(), nullptr, std::make_shared<Accepting>(),
        nullptr, [subs](const std::string& text) { state::shell_broadcast(*subs, text); }});
    game->overlay_shortcuts("Ctrl+Shift+O", "Ctrl+Shift+E");
  }
};

void BM_OverlayState(benchmark::State& state) {
  OverlayRig rig;
  for (auto _ : state) {
    varnell_core::json::Value value = rig.game->overlay_state_json();
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_OverlayState);

// Anchor: the lock and the two flags alone.
void BM_OverlayStateAnchorLockAndRead(benchmark::State& state) {
  game_overlay::GameOverlayState flags;
  for (auto _ : state) {
    std::lock_guard lock(flags.mutex);
    benchmark::DoNotOptimize(flags.shown);
    benchmark::DoNotOptimize(flags.editing);
  }
}
BENCHMARK(BM_OverlayStateAnchorLockAndRead);

// Each iteration one press and one release of the toggle: the overlay shown or hidden, one
// event at "main".
void BM_ShortcutPressToEvent(benchmark::State& state) {
  OverlayRig rig;
  const game_overlay::Shortcut toggle = *game_overlay::parse_overlay_shortcut("Ctrl+Shift+O");
  for (auto _ : state) {
    rig.game->overlay_shortcut_handler(toggle, game_overlay::ShortcutState::Pressed);
    rig.game->overlay_shortcut_handler(toggle, game_overlay::ShortcutState::Released);
  }
  if (rig.main->texts != static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("an event went missing");
}
BENCHMARK(BM_ShortcutPressToEvent);

// Anchor: one event text of the same size through the broadcast.
void BM_ShortcutPressToEventAnchorBroadcast(benchmark::State& state) {
  OverlayRig rig;
  const std::string text = R"({"t":"overlay","d":{"editing":false,"shown":true}})";
  for (auto _ : state) state::shell_broadcast(*rig.subscribers, text);
}
BENCHMARK(BM_ShortcutPressToEventAnchorBroadcast);

}  // namespace
