#pragma once

// The voice library's gateway half: at most one call per guild, joins and leaves as op 4
// commands on the gateway, and the gateway's answers (the bot's own voice state and the
// voice server) fed in by `process_event`. Shared (reference-counted) by the bot task, its
// join tasks and the voice connection; every operation is safe on any thread, holds its
// internal mutex only for short updates and never waits: a join's wait for Discord's answers
// is a timer on the runtime, not a held lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "async/runtime.h"
#include "base/result.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/voice/call.h"
#include "discord/voice/join_error.h"
#include "discord/voice/voice_connection.h"
#include "discord/voice/voice_settings.h"

namespace varnell_discord::voice {

// Shard number to the command sender of that shard's gateway connection.
using ShardMap = std::map<std::uint32_t, gateway::CommandSender>;

using JoinResult = varnell_core::Result<std::shared_ptr<Call>, JoinError>;
// Called once per join, on any thread.
using JoinDone = std::function<void(JoinResult)>;

class VoiceManager : public std::enable_shared_from_this<VoiceManager> {
 public:
  // `runtime` runs the join timers and must outlive the manager's joins; without a
  // `connector` a join completes once both gateway answers have arrived.
  static std::shared_ptr<VoiceManager> create(varnell_core::async::Runtime& runtime,
                                              std::shared_ptr<const ShardMap> shards,
                                              std::uint64_t user_id,
                                              VoiceSettings settings = kBotVoiceSettings,
                                              std::shared_ptr<VoiceConnector> connector = {});
  ~VoiceManager();
  VoiceManager(const VoiceManager&) = delete;
  VoiceManager& operator=(const VoiceManager&) = delete;

  // Keeps the calls in step with Discord: reads the bot's own voice state updates and the
  // voice server updates; other events pass. Never waits.
  void process_event(const gateway::GatewayEvent& event);

  // Joins `channel` of `guild`, or moves the guild's call there: sends op 4 and waits (up to
  // the settings' gateway time-out) for the bot's voice state and the voice server, then for
  // the connector. A newer join or a remove of the guild ends this one as `Dropped`.
  void join(std::uint64_t guild, std::uint64_t channel, JoinDone done);

  // Leaves the guild's voice (op 4 with no channel) and drops its call with its handlers; a
  // join in progress there ends as `Dropped`. `NoCall` when the guild has no call (nothing is
  // sent); `ClosedChannel` when the op 4 could not be queued (the call is dropped all the
  // same).
  varnell_core::Status<JoinError> remove(std::uint64_t guild);

  // The guild's call, or none.
  std::shared_ptr<Call> get(std::uint64_t guild) const;

  std::uint64_t user_id() const;
  const VoiceSettings& settings() const;
  std::size_t shard_count() const;

  struct State;

 private:
  explicit VoiceManager(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace varnell_discord::voice
