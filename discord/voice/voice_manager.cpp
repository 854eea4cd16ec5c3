/*
 * Carries each join from request to result. A join puts a pending entry in a table keyed by guild,
 * sends the gateway command and arms a timer; incoming events fill the entry until session and
 * endpoint are both there, then the connector, if one is set, takes over. Answer, time-out, newer
 * join, removal and destruction compete for that entry, and whoever takes it out of the table
 * under the mutex reports the result. Callbacks, sends and call drops run after the mutex is
 * released, so a `done` may call back into the manager.
 */
#include "discord/voice/voice_manager.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnell_discord::voice {

namespace asio = boost::asio;
using varnell_core::fail;

namespace {

// One join waiting for Discord's answers. Owned by the manager's table until it ends.
struct PendingJoin {
  PendingJoin(asio::io_context& context, std::uint64_t channel_id, JoinDone on_done)
      : channel(channel_id), done(std::move(on_done)), timer(context) {}
  std::uint64_t channel;
  JoinDone done;
  asio::steady_timer timer;
  // Empty until its answer arrives; the join is complete once this and `endpoint` are both set, in
  // either order.
  std::optional<std::string> session_id;  // the bot's voice state
  std::optional<std::string> endpoint;    // the voice server
  std::string token;
};

}  // namespace

// Held apart from the manager so that a join's timer can refer to it weakly and find out whether
// it still exists.
struct VoiceManager::State {
  State(varnell_core::async::Runtime& rt, std::shared_ptr<const ShardMap> shard_map,
        std::uint64_t user, VoiceSettings voice_settings, std::shared_ptr<VoiceConnector> link)
      : runtime(rt),
        shards(std::move(shard_map)),
        user_id(user),
        settings(voice_settings),
        connector(std::move(link)) {}

  varnell_core::async::Runtime& runtime;
  const std::shared_ptr<const ShardMap> shards;
  const std::uint64_t user_id;
  const VoiceSettings settings;
  const std::shared_ptr<VoiceConnector> connector;

  mutable std::mutex mutex;  // guards what follows
  std::map<std::uint64_t, std::shared_ptr<Call>> calls;
  // At most one per guild. `join` adds the guild's call along with it and `remove` takes both, so
  // a pending join has a call beside it.
  std::map<std::uint64_t, std::shared_ptr<PendingJoin>> pending;

  // The map's size is the divisor, so it must hold every shard from 0 up for each guild to find a
  // sender. With 2 shards, guild 12582912 (3 << 22) gives 3 % 2, shard 1. The pointer stays good
  // after the mutex is released, because the map is const and held by this state.
  const gateway::CommandSender* sender_for(std::uint64_t guild) const {
    // An empty map must stop here: the modulo below would divide by zero.
    if (!shards || shards->empty()) return nullptr;
    // Discord's shard rule: (guild >> 22) % shards.
    const auto shard = static_cast<std::uint32_t>((guild >> 22) % shards->size());
    const auto found = shards->find(shard);
    return found == shards->end() ? nullptr : &found->second;
  }

  // Takes the guild's join out of the table when it is still `join`.
  bool take_if_current(std::uint64_t guild, const std::shared_ptr<PendingJoin>& join) {
    std::lock_guard lock(mutex);
    const auto found = pending.find(guild);
    // The pointer is compared as well as the guild, since a newer join may have taken the slot; a
    // late time-out or failed send must not end that one.
    if (found == pending.end() || found->second != join) return false;
    pending.erase(found);
    return true;
  }
};

namespace {

void end_join(const std::shared_ptr<PendingJoin>& join, JoinResult result) {
  join->timer.cancel();
  JoinDone done = std::move(join->done);
  if (done) done(std::move(result));
}

}  // namespace

std::shared_ptr<VoiceManager> VoiceManager::create(varnell_core::async::Runtime& runtime,
                                                   std::shared_ptr<const ShardMap> shards,
                                                   std::uint64_t user_id, VoiceSettings settings,
                                                   std::shared_ptr<VoiceConnector> connector) {
  // The constructor is private, out of reach of `make_shared`, hence the plain `new`.
  return std::shared_ptr<VoiceManager>(new VoiceManager(std::make_shared<State>(
      runtime, std::move(shards), user_id, settings, std::move(connector))));
}

VoiceManager::~VoiceManager() {
  std::map<std::uint64_t, std::shared_ptr<PendingJoin>> pending;
  std::map<std::uint64_t, std::shared_ptr<Call>> calls;
  {
    std::lock_guard lock(state_->mutex);
    // Swapped out whole, so the callbacks below run without the mutex and find both tables empty.
    pending.swap(state_->pending);
    calls.swap(state_->calls);
  }
  for (auto& [guild, join] : pending) end_join(join, fail(JoinError::Dropped));
  for (auto& [guild, call] : calls) call->drop();
}

void VoiceManager::process_event(const gateway::GatewayEvent& event) {
  std::shared_ptr<PendingJoin> answered;
  std::uint64_t guild = 0;
  std::shared_ptr<Call> call;
  {
    std::lock_guard lock(state_->mutex);
    if (const auto* own = std::get_if<gateway::VoiceStateUpdate>(&event)) {
      if (own->user_id != state_->user_id || !own->guild_id) return;
      guild = *own->guild_id;
      const auto found = state_->pending.find(guild);
      // While a join waits, the bot's voice state counts as its answer; otherwise it only moves
      // the standing call's channel, possibly to none.
      if (found != state_->pending.end()) {
        // A null channel here answers the leave of an earlier call, not this join.
        if (own->channel_id) found->second->session_id = own->session_id;
      } else if (const auto standing = state_->calls.find(guild); standing != state_->calls.end()) {
        standing->second->set_channel_id(own->channel_id);
      }
    } else if (const auto* server = std::get_if<gateway::VoiceServerUpdate>(&event)) {
      guild = server->guild_id;
      const auto found = state_->pending.find(guild);
      // An update without an endpoint leaves the join waiting for a later one or its time-out.
      if (found == state_->pending.end() || !server->endpoint) return;
      found->second->endpoint = *server->endpoint;
      found->second->token = server->token;
    } else {
      return;
    }
    const auto found = state_->pending.find(guild);
    if (found == state_->pending.end() || !found->second->session_id || !found->second->endpoint)
      return;
    answered = found->second;
    // Once erased, the entry is out of reach of the timer's handler, even one already queued when
    // the cancel below comes.
    state_->pending.erase(found);
    const auto standing = state_->calls.find(guild);
    if (standing != state_->calls.end()) call = standing->second;
  }
  answered->timer.cancel();
  if (!call) return end_join(answered, fail(JoinError::NoCall));
  if (!state_->connector) {
    call->clear_global_events();
    return end_join(answered, call);
  }
  VoiceServerInfo info{guild,
                       answered->channel,
                       state_->user_id,
                       std::move(*answered->session_id),
                       std::move(*answered->endpoint),
                       std::move(answered->token)};
  // The callback holds the join and the call but not the manager, so it can still report after the
  // manager is gone.
  state_->connector->connect(call, std::move(info), state_->settings,
                             [answered, call](std::optional<JoinError> failed) {
                               if (failed) return end_join(answered, fail(*failed));
                               call->clear_global_events();
                               end_join(answered, call);
                             });
}

void VoiceManager::join(std::uint64_t guild, std::uint64_t channel, JoinDone done) {
  auto join = std::make_shared<PendingJoin>(state_->runtime.context(), channel, std::move(done));
  std::shared_ptr<PendingJoin> superseded;
  const gateway::CommandSender* sender = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    sender = state_->sender_for(guild);
    // Without a sender the tables stay untouched: no call is made and an earlier join keeps
    // waiting.
    if (sender != nullptr) {
      auto& call = state_->calls[guild];
      // The call is in the table before Discord answers, so `get` finds it during the join, and a
      // time-out leaves it there.
      if (!call) call = std::make_shared<Call>(guild);
      call->set_channel_id(channel);
      auto& slot = state_->pending[guild];
      superseded = std::exchange(slot, join);
    }
  }
  if (superseded) end_join(superseded, fail(JoinError::Dropped));
  if (sender == nullptr) return end_join(join, fail(JoinError::NoGateway));
  // Sent only after the entry is in the table, so even an immediate answer finds its join.
  auto sent = sender->send(gateway::voice_state_text(guild, channel, false, false));
  if (!sent) {
    if (state_->take_if_current(guild, join)) end_join(join, fail(JoinError::ClosedChannel));
    return;
  }
  join->timer.expires_after(state_->settings.gateway_timeout);
  // The handler owns the join, and with it the timer, but holds the state weakly, so a running
  // wait does not keep the state alive.
  join->timer.async_wait(
      [weak = std::weak_ptr<State>(state_), guild, join](const boost::system::error_code& error) {
        if (error) return;  // answered, dropped or the manager gone
        const auto state = weak.lock();
        if (state && state->take_if_current(guild, join))
          end_join(join, fail(JoinError::GatewayTimedOut));
      });
}

varnell_core::Status<JoinError> VoiceManager::remove(std::uint64_t guild) {
  std::shared_ptr<Call> call;
  std::shared_ptr<PendingJoin> pending;
  const gateway::CommandSender* sender = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (const auto found = state_->pending.find(guild); found != state_->pending.end()) {
      pending = std::move(found->second);
      state_->pending.erase(found);
    }
    if (const auto found = state_->calls.find(guild); found != state_->calls.end()) {
      call = std::move(found->second);
      state_->calls.erase(found);
    }
    sender = state_->sender_for(guild);
  }
  if (pending) end_join(pending, fail(JoinError::Dropped));
  if (!call) return fail(JoinError::NoCall);
  // Dropped before the gateway is tried, so the errors below mean only that Discord was not told.
  call->drop();
  if (sender == nullptr) return fail(JoinError::NoGateway);
  if (!sender->send(gateway::voice_state_text(guild, std::nullopt, false, false)))
    return fail(JoinError::ClosedChannel);
  return varnell_core::Unit{};
}

// The caller shares ownership: the call object outlives a later `remove` for as long as the
// pointer is kept.
std::shared_ptr<Call> VoiceManager::get(std::uint64_t guild) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->calls.find(guild);
  return found == state_->calls.end() ? nullptr : found->second;
}

std::uint64_t VoiceManager::user_id() const { return state_->user_id; }
const VoiceSettings& VoiceManager::settings() const { return state_->settings; }
std::size_t VoiceManager::shard_count() const {
  return state_->shards ? state_->shards->size() : 0;
}

}  // namespace varnell_discord::voice
