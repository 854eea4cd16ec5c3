// The receive side of a standing connection against the fake voice server: its call gets a
// voice tick every 20 ms while the connection stands, also when nobody speaks, and none once
// the call has left; the fake's simulated members are heard through the owner's capture, the
// owner's tone over another member's as one utterance of the owner's tone alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "async/runtime.h"
#include "codec/spectrum.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/speech/owner_speech_capture.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/call.h"
#include "discord/voice/connection/voice_connector.h"
#include "discord/voice/voice_manager.h"

namespace async = varnell_core::async;
namespace codec = varnell_core::codec;
namespace connection = varnell_discord::voice::connection;
namespace fake = varnell_discord::testing::fake_voice;
namespace gateway = varnell_discord::gateway;
namespace speech = varnell_discord::speech;
namespace voice = varnell_discord::voice;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t kTickBot = 99;
constexpr std::uint64_t kTickGuild = 100;
constexpr std::uint64_t kOwner = 42;

// A call joined at a fake voice server playing `scenario`, and what keeps it standing.
struct FakeCall {
  std::unique_ptr<async::Runtime> runtime;
  std::unique_ptr<fake::FakeVoiceServer> server;
  std::shared_ptr<voice::VoiceManager> manager;
  std::shared_ptr<voice::Call> call;
};

FakeCall join_fake_call(fake::FakeVoiceScenario scenario = {}) {
  FakeCall out;
  out.runtime = async::Runtime::start({.thread_name = "test-voice", .workers = 2}).value();
  auto served = fake::FakeVoiceServer::start(std::move(scenario), "sess", "tok");
  EXPECT_TRUE(served) << served.error();
  if (!served) return out;
  out.server = std::move(*served);
  auto queue = std::make_shared<gateway::CommandQueue>();
  auto shards = std::make_shared<voice::ShardMap>();
  shards->emplace(0, gateway::CommandSender(queue));
  connection::VoiceConnectorOptions options;
  options.extra_ca = out.server->ca_pem();
  options.loopback_only = true;
  out.manager =
      voice::VoiceManager::create(*out.runtime, std::move(shards), kTickBot, {},
                                  connection::make_voice_connector(*out.runtime, options));
  auto promise = std::make_shared<std::promise<voice::JoinResult>>();
  auto joined_future = promise->get_future();
  out.manager->join(kTickGuild, 200,
                    [promise](voice::JoinResult result) { promise->set_value(std::move(result)); });
  out.manager->process_event(gateway::VoiceStateUpdate{kTickBot, kTickGuild, 200, "sess"});
  out.manager->process_event(gateway::VoiceServerUpdate{kTickGuild, "tok", out.server->endpoint()});
  EXPECT_EQ(joined_future.wait_for(15s), std::future_status::ready);
  const auto joined = joined_future.get();
  EXPECT_TRUE(joined) << voice::join_error_reason(joined.error());
  if (joined) out.call = *joined;
  return out;
}

TEST(VoiceReceiveTicks, ComeEveryTwentyMillisecondsWhileTheConnectionStands) {
  const FakeCall fake_call = join_fake_call();
  ASSERT_TRUE(fake_call.call);
  const auto& call = fake_call.call;
  const auto& manager = fake_call.manager;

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

fake::FakeVoiceMember owner_tone() {
  return {.ssrc = 111, .user_id = kOwner, .at = 300ms, .duration = 1000ms, .tone_hz = 300.0};
}
fake::FakeVoiceMember other_tone() {
  return {.ssrc = 222, .user_id = 77, .at = 100ms, .duration = 1600ms, .tone_hz = 1000.0};
}

struct Heard {
  std::mutex mutex;
  std::vector<std::vector<float>> utterances;
};

// Joins a call at a fake playing `members`, attaches the owner's capture and waits `listen`
// for what reaches the listener; the fake's lines in `lines`.
std::vector<std::vector<float>> hear(std::vector<fake::FakeVoiceMember> members,
                                     std::chrono::milliseconds listen,
                                     std::vector<std::string>* lines = nullptr) {
  fake::FakeVoiceScenario scenario;
  scenario.members = std::move(members);
  const FakeCall fake_call = join_fake_call(std::move(scenario));
  if (!fake_call.call) return {};
  const auto heard = std::make_shared<Heard>();
  auto slot = std::make_shared<speech::ListenerSlot>();
  slot->listener = [heard](std::vector<float> samples) {
    std::lock_guard lock(heard->mutex);
    heard->utterances.push_back(std::move(samples));
  };
  speech::attach_owner_capture(*fake_call.call, kOwner, slot);
  std::this_thread::sleep_for(listen);
  EXPECT_TRUE(fake_call.manager->remove(kTickGuild));
  if (lines) *lines = fake_call.server->lines();
  std::lock_guard lock(heard->mutex);
  return heard->utterances;
}

TEST(FakeVoiceMembers, TheOwnersToneOverAnothersGivesOneUtteranceOfTheOwnersToneAlone) {
  std::vector<std::string> lines;
  const auto utterances = hear({owner_tone(), other_tone()}, 2'800ms, &lines);
  ASSERT_EQ(utterances.size(), 1U);
  const auto& samples = utterances[0];
  // 1 s at 16 kHz, give or take the tick grid.
  EXPECT_GE(samples.size(), 15'360U);
  EXPECT_LE(samples.size(), 16'640U);
  const auto spectrum = codec::magnitude_spectrum(samples, 16'000.0);
  EXPECT_NEAR(codec::peak_hz(spectrum), 300.0, 10.0);
  EXPECT_LT(codec::magnitude_near(spectrum, 1000.0, 20.0),
            codec::magnitude_near(spectrum, 300.0, 5.0) * 1e-2)
      << "none of the other member's 1 kHz";

  std::vector<std::string> members;
  for (const auto& line : lines)
    if (line.find("\"member\"") != std::string::npos) members.push_back(line);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members,
            (std::vector<std::string>{R"({"voice":{"member":{"packets":55,"ssrc":111}}})",
                                      R"({"voice":{"member":{"packets":85,"ssrc":222}}})"}))
      << "each tone's 20 ms packets and the five silence frames";
}

TEST(FakeVoiceMembers, AnotherMemberAloneGivesNothing) {
  EXPECT_TRUE(hear({other_tone()}, 2'600ms).empty());
}

}  // namespace
