#include "app/lib/host/app_engine_host.h"

#include <gtest/gtest.h>

#include <chrono>

#include "discord/testing/command_tap.h"
#include "support/shell_fixture.h"

namespace varnell_app::lib::host {
namespace {

using namespace std::chrono_literals;
using Plays = std::vector<std::vector<std::string>>;
namespace events = core::engine::events;
namespace bot = varnell_discord::bot;

// The bot's starts feed a command tap, so the plays are read with no network.
struct TappedDiscord {
  std::shared_ptr<varnell_discord::testing::CommandTap> tap =
      std::make_shared<varnell_discord::testing::CommandTap>();
};

struct HostFixture : TappedDiscord, varnell_test::ShellFixture {
  AppEngineHost host{
      HostParts{shell->overlay, shell->discord, shell->subscribers, frames, shell->remote}};
  std::shared_ptr<varnell_test::RecordingChannel> main = subscribe("main");
  std::shared_ptr<core::overlay::OverlayClient> overlay_client =
      std::make_shared<core::overlay::OverlayClient>();

  HostFixture()
      : ShellFixture("/tmp/varnell-shell-test", nullptr, nullptr, [this](state::ShellParts& parts) {
          parts.discord = std::make_shared<varnell_app::discord::DiscordState>(
              "/tmp/varnell-shell-test/discord.json",
              varnell_discord::testing::new_tapped_discord_bot(tap),
              varnell_app::discord::DiscordSettings{},
              varnell_app::discord::secret::TokenSeal("/tmp/varnell-shell-test-config"));
        }) {
    core::overlay::overlay_hub_add(shell->overlay->hub, overlay_client);
  }
  Plays plays() { return varnell_discord::testing::take_discord_plays(*tap); }

  void set_lang(const char* lang) {
    std::lock_guard lock(shell->discord->lang_mutex);
    shell->discord->lang = lang;
  }
  std::size_t overlay_events() {
    return core::overlay::overlay_client_take(*overlay_client).events.size();
  }
};

core::model::EngineerCall call(std::string id, std::vector<std::string> clips) {
  core::model::EngineerCall c;
  c.id = std::move(id);
  c.clips = std::move(clips);
  return c;
}

TEST(AppEngineHost, DiscordClipRulesInBothLanguages) {
  const struct {
    const char* why;
    core::model::EngineerCall call;
    Plays en;
    Plays pt;
  } cases[] = {
      {"radio:open alone plays only the bip", call("radio_open", {"radio:open"}),
       Plays{{"radio/bip_in"}}, Plays{{"radio/bip_in"}}},
      {"an answer: bips around each clip of the language's max folder",
       call("answer", {"radio:open", "gap_ahead"}),
       Plays{{"radio/bip_in", "en/max/radio:open", "en/max/gap_ahead", "radio/bip_out"}},
       Plays{{"radio/bip_in", "pt-BR/max/radio:open", "pt-BR/max/gap_ahead", "radio/bip_out"}}},
      {"no clips: the callout by its id", call("volta_01", {}), Plays{{"en/volta_01"}},
       Plays{{"pt-BR/volta_01"}}},
  };
  for (const auto& c : cases) {
    for (const char* lang : {"en", "pt-BR"}) {
      HostFixture f;
      f.set_lang(lang);
      bot::start_discord_bot(*f.shell->discord->controller, "token");
      f.host.engineer(c.call);
      EXPECT_EQ(f.plays(), std::string(lang) == "en" ? c.en : c.pt) << c.why << " (" << lang << ")";
      EXPECT_EQ(f.main->count_starting(R"({"t":"engineer")"), 1U) << c.why;
      EXPECT_EQ(f.overlay_events(), 1U) << c.why;
    }
  }
}

// A text through forward_engine_event is delivered as it is but never played: Discord takes
// engineer calls from their record alone, so no text is parsed back into clips.
TEST(AppEngineHost, RawTextsReachEveryoneButDiscord) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      {"an engineer call's own text", R"({"t":"engineer","d":{"id":"volta_02","tier":"info"}})"},
      {"one with clips", R"({"t":"engineer","d":{"id":"x","tier":"info","clips":["a"]}})"},
      {"clips all non-strings", R"({"t":"engineer","d":{"id":"x","clips":[1,null]}})"},
      {"unparsable", R"({"t":"engineer","d":{"id":)"},
      {"another kind", R"({"t":"notice","d":{"id":"a"}})"},
  };
  for (const auto& c : cases) {
    HostFixture f;
    f.set_lang("en");
    bot::start_discord_bot(*f.shell->discord->controller, "token");
    forward_engine_event(f.host, c.text);
    EXPECT_EQ(f.plays(), Plays{}) << c.why;
    EXPECT_EQ(f.main->texts(), std::vector<std::string>{c.text}) << c.why << ": still delivered";
    EXPECT_EQ(f.overlay_events(), 1U) << c.why;
  }
}

TEST(AppEngineHost, BotNotStartedEngineerCallsReachWindowsAndOverlayOnly) {
  HostFixture f;
  f.host.engineer(call("volta_01", {}));
  EXPECT_EQ(f.main->count_starting(R"({"t":"engineer")"), 1U);
  EXPECT_EQ(f.overlay_events(), 1U);
  bot::start_discord_bot(*f.shell->discord->controller, "token");
  EXPECT_TRUE(f.plays().empty());
}

TEST(AppEngineHost, WhileFollowingOwnFramesAndEventsReachNobody) {
  HostFixture f;
  bot::start_discord_bot(*f.shell->discord->controller, "token");
  f.shell->remote->following = true;
  f.host.frame(core::normalized::Frame{});
  f.host.engineer(call("volta_01", {}));
  f.host.notice(events::Notice{events::Notice::Connected{}});
  forward_engine_event(f.host, R"({"t":"meta","d":{}})");
  EXPECT_TRUE(f.main->texts().empty());
  EXPECT_EQ(f.overlay_events(), 0U);
  EXPECT_TRUE(f.plays().empty());
  EXPECT_FALSE(f.frames->wait(0ms)) << "no frame in the slot";
}

TEST(AppEngineHost, FrameGoesIntoTheSlotNotToTheWindows) {
  HostFixture f;
  core::normalized::Frame frame;
  frame.seq = 42;
  frame.v[3] = 1.5;
  f.host.frame(frame);
  auto taken = f.frames->wait(0ms);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->seq, 42U);
  EXPECT_EQ(taken->v[3], 1.5);
  EXPECT_TRUE(f.main->texts().empty()) << "the emitter renders frames";
}

// The windows come last: when a window gets the text, the overlay client has it queued and
// the Discord bot its clip.
class OrderCheckingWindow final : public state::EventChannel {
 public:
  OrderCheckingWindow(core::overlay::OverlayClient& client,
                      varnell_discord::testing::CommandTap& tap)
      : client_(client), tap_(tap) {}
  bool send(std::string_view) noexcept override {
    {
      std::lock_guard lock(client_.mutex);
      overlay_had_it = client_.events.size() == 1;
    }
    discord_had_it = varnell_discord::testing::take_discord_plays(tap_).size() == 1;
    return true;
  }
  bool overlay_had_it = false;
  bool discord_had_it = false;

 private:
  core::overlay::OverlayClient& client_;
  varnell_discord::testing::CommandTap& tap_;
};

TEST(AppEngineHost, WindowsAreServedAfterOverlayAndDiscord) {
  HostFixture f;
  bot::start_discord_bot(*f.shell->discord->controller, "token");
  auto window = std::make_shared<OrderCheckingWindow>(*f.overlay_client, *f.tap);
  state::store_subscriber(*f.shell->subscribers, "main", window);
  f.host.engineer(call("volta_01", {}));
  EXPECT_TRUE(window->overlay_had_it);
  EXPECT_TRUE(window->discord_had_it);
}

TEST(AppEngineHost, EachEventKindIsRenderedOnceForEveryReceiver) {
  HostFixture f;
  auto pane = f.subscribe("pane-tools");
  f.host.notice(events::Notice{events::Notice::Connected{}});
  f.host.standings({});
  f.host.tracks({});
  f.host.meta({});
  const auto texts = f.main->texts();
  ASSERT_EQ(texts.size(), 4U);
  EXPECT_EQ(texts[0], R"({"t":"notice","d":{"kind":"connected"}})");
  EXPECT_EQ(texts[1], R"({"t":"standings","d":[]})");
  EXPECT_EQ(pane->texts(), texts);
  auto out = core::overlay::overlay_client_take(*f.overlay_client);
  ASSERT_EQ(out.events.size(), 4U);
  EXPECT_EQ(*out.events[0], texts[0]);
}

}  // namespace
}  // namespace varnell_app::lib::host
