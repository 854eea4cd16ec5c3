// The receive side of a standing connection against the fake voice server: its call gets a
// voice tick every 20 ms while the connection stands, also when nobody speaks, and none once
// the call has left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "async/runtime.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/call.h"
#include "discord/voice/connection/voice_connector.h"
#include "discord/voice/voice_manager.h"

namespace async = varnell_core::async;
namespace connection = varnell_discord::voice::connection;
namespace fake = varnell_discord::testing::fake_voice;
namespace gateway = varnell_discord::gateway;
namespace voice = varnell_discord::voice;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t kTickBot = 99;
constexpr std::uint64_t kTickGuild = 100;

TEST(VoiceReceiveTicks, ComeEveryTwentyMillisecondsWhileTheConnectionStands) {
  auto runtime = async::Runtime::start({.thread_name = "test-voice", .workers = 2}).value();
  auto served = fake::FakeVoiceServer::start({}, "sess", "tok");
  ASSERT_TRUE(served);
  const auto server = std::move(*served);
  auto queue = std::make_shared<gateway::CommandQueue>();
  auto shards = std::make_shared<voice::ShardMap>();
  shards->emplace(0, gateway::CommandSender(queue));
  connection::VoiceConnectorOptions options;
  options.extra_ca = server->ca_pem();
  options.loopback_only = true;
  const auto manager =
      voice::VoiceManager::create(*runtime, std::move(shards), kTickBot, {},
                                  connection::make_voice_connector(*runtime, options));
  auto promise = std::make_shared<std::promise<voice::JoinResult>>();
  auto joined_future = promise->get_future();
  manager->join(kTickGuild, 200,
                [promise](voice::JoinResult result) { promise->set_value(std::move(result)); });
  manager->process_event(gateway::VoiceStateUpdate{kTickBot, kTickGuild, 200, "sess"});
  manager->process_event(gateway::VoiceServerUpdate{kTickGuild, "tok", server->endpoint()});
  ASSERT_EQ(joined_future.wait_for(15s), std::future_status::ready);
  const auto joined = joined_future.get();
  ASSERT_TRUE(joined) << voice::join_error_reason(joined.error());
  const auto call = *joined;

  std::atomic<int> ticks{0};
  std::atomic<int> with_speakers{0};
  call->add_global_event(voice::CallEventKind::VoiceTick, [&](const voice::CallEvent& event) {
    ++ticks;
    if (!std::get<voice::VoiceTick>(event).speaking.empty()) ++with_speakers;
  });
  std::this_thread::sleep_for(1s);
  // 50 on time; a loaded machine may lose a few to a late grid.
  EXPECT_GE(ticks.load(), 30);
  EXPECT_LE(ticks.load(), 52);
  EXPECT_EQ(with_speakers.load(), 0) << "nobody spoke";

  ASSERT_TRUE(manager->remove(kTickGuild));
  const int at_leave = ticks.load();
  std::this_thread::sleep_for(200ms);
  EXPECT_LE(ticks.load(), at_leave + 1) << "no ticks once the call has left";
}

}  // namespace
