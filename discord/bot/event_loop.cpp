/*
 * Runs the bot task as one loop over three queues: join outcomes, commands and gateway items, each
 * handled to its end before the next is taken. Gateway events fill the name tables and
 * `owner_voice`, from which `follow_owner` decides whether to join, move or leave. A join runs
 * outside the loop and returns as an outcome, which turns `pending_join` into `current_call`; at
 * most one of the two is set. The loop ends on a stop, a closed gateway queue or an authentication
 * error.
 */
#include <algorithm>
#include <cctype>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/clip_playback_private.h"
#include "discord/bot/voice_target.h"
#include "log/log.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;
namespace gateway = varnell_discord::gateway;
namespace log = varnell_core::log;

namespace {

constexpr std::string_view kCloseReason = "closing connection";

void show(BotTaskState& state, std::optional<VoicePlace> target) {
  show_voice_target(*state.input.status, state.input.generation, state.guild_names,
                    state.channel_names, target);
}

// What the gateway event tells the loop, before the follow rule.
void record(BotTaskState& state, const gateway::GatewayEvent& event) {
  if (const auto* guild = std::get_if<gateway::GuildCreate>(&event)) {
    // An unavailable guild changes nothing: the names and the owner's place recorded earlier stay.
    if (guild->unavailable) return;
    state.guild_names[guild->id] = guild->name;
    for (const auto& channel : guild->channels)
      if (channel.name) state.channel_names[channel.id] = *channel.name;
    // The event's list is taken as the full truth for this guild: an owner who is missing from it,
    // or has no channel, loses the place recorded before.
    const auto owner = std::find_if(
        guild->voice_states.begin(), guild->voice_states.end(),
        [&state](const gateway::GuildVoiceState& s) { return s.user_id == state.owner_id; });
    if (owner != guild->voice_states.end() && owner->channel_id)
      state.owner_voice[guild->id] = *owner->channel_id;
    else
      state.owner_voice.erase(guild->id);
  } else if (const auto* gone = std::get_if<gateway::GuildDelete>(&event)) {
    state.guild_names.erase(gone->id);
    state.owner_voice.erase(gone->id);
  } else if (const auto* channel = std::get_if<gateway::ChannelUpdate>(&event)) {
    if (channel->name) state.channel_names[channel->id] = *channel->name;
  } else if (const auto* voice = std::get_if<gateway::VoiceStateUpdate>(&event)) {
    // Voice states of other users, and those outside a guild, have no part in the follow rule.
    if (voice->user_id != state.owner_id || !voice->guild_id) return;
    if (voice->channel_id)
      state.owner_voice[*voice->guild_id] = *voice->channel_id;
    else
      state.owner_voice.erase(*voice->guild_id);
  }
}

void start_join(BotTaskState& state, VoicePlace place) {
  state.current_call.reset();
  state.pending_join = place;
  // The join takes its sender over, so it gets a clone and the state keeps its own for later
  // joins.
  join_voice_channel(*state.input.runtime, state.voice_manager, place.first, place.second,
                     state.join_sender->clone());
}

// The follow rule, after every gateway event: true when it acted.
bool follow_owner(BotTaskState& state) {
  std::optional<VoicePlace> target;
  // If the owner is recorded in several guilds, the container's first entry decides.
  if (!state.owner_voice.empty()) target = *state.owner_voice.begin();
  // A join under way counts as the bot's place, so further events for the same target do not start
  // it again.
  const std::optional<VoicePlace> place =
      state.current_call ? state.current_call : state.pending_join;
  if (target == place) return false;
  // A move from {1, 10} to {1, 11} keeps guild 1's call and only joins the other channel. A move
  // to {2, 20} removes guild 1's call first, and without a target the removal is all that happens.
  if (place && (!target || target->first != place->first)) {
    (void)state.voice_manager->remove(place->first);  // the outcome does not matter
    state.current_call.reset();
    state.pending_join.reset();
  }
  if (target) start_join(state, *target);
  return true;
}

void handle_event(BotTaskState& state, const gateway::GatewayEvent& event) {
  // The voice manager sees the event first, so it is up to date when the follow rule calls its
  // `join` or `remove`.
  state.voice_manager->process_event(event);
  record(state, event);
  const bool acted = follow_owner(state);
  // Guild events can change the server count or a name, and `Ready` ends "connecting", so these
  // refresh the status even when the follow rule did nothing. While a join is pending
  // `current_call` is empty, and the status reads "waiting".
  const bool guild_event = std::holds_alternative<gateway::GuildCreate>(event) ||
                           std::holds_alternative<gateway::GuildDelete>(event);
  if (acted || guild_event || std::holds_alternative<gateway::Ready>(event))
    show(state, state.current_call);
}

// A join's outcome, or the connection of the call that stands lost for good (a failure for
// `current_call`'s place, sent by the connector's handler of the set-up): both failures end
// the same way, and the owner's next voice state there joins again. Rejoining at once would
// fight a moderator who removed the bot.
void handle_outcome(BotTaskState& state, JoinOutcome outcome) {
  const VoicePlace place{outcome.guild, outcome.channel};
  // With {1, 11} awaited, a late outcome for {1, 10} is neither awaited nor lost and is dropped
  // below.
  const bool awaited = state.pending_join && *state.pending_join == place;
  const bool lost = !awaited && state.current_call && *state.current_call == place &&
                    std::holds_alternative<std::string>(outcome.outcome);
  if (!awaited && !lost) return;  // stale
  state.pending_join.reset();
  state.current_call.reset();
  if (auto* failure = std::get_if<std::string>(&outcome.outcome)) {
    log::warn(kLogTarget, "discord: cannot join the voice channel: " + *failure);
    update_status(*state.input.status, state.input.generation,
                  [](BotStatus& status) { status.error = "voice"; });
    // With the place forgotten, the next gateway event gives `follow_owner` no target in this
    // guild, so it does not join again by itself.
    state.owner_voice.erase(place.first);
    (void)state.voice_manager->remove(place.first);
    // Showing no target leaves the error untouched, so "voice" set above stays visible.
    show(state, state.current_call);
    return;
  }
  state.current_call = place;
  update_status(*state.input.status, state.input.generation,
                [](BotStatus& status) { status.error.reset(); });
  // The loop keeps no reference to the call; clip commands ask the manager for it by guild.
  std::get<std::shared_ptr<voice::Call>>(outcome.outcome).reset();
  show(state, state.current_call);
}

bool ends_the_task(const std::string& text) {
  // 4004 is the gateway's close code for failed authentication, which another try with the same
  // token would not cure.
  if (text.find("4004") != std::string::npos) return true;
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("authentication") != std::string::npos;
}

void stop(BotTaskState& state) {
  // The call is left while the gateway is still open, since Discord is told over it that a client
  // leaves a voice channel.
  if (state.current_call) (void)state.voice_manager->remove(state.current_call->first);
  (void)state.gateway_conn->close(1000, std::string(kCloseReason));
}

// What the clip operations read of the task's state at this command.
ClipPlayback clip_playback_of(const BotTaskState& state) {
  ClipPlayback clips;
  clips.resolver = state.input.resolver;
  clips.volume = state.input.volume;
  // The callback holds its own share of the manager and so does not depend on the task's state.
  clips.call_of = [manager = state.voice_manager](std::uint64_t guild) {
    return manager ? manager->get(guild) : nullptr;
  };
  if (state.current_call) clips.current_guild = state.current_call->first;
  return clips;
}

}  // namespace

async::Task<std::optional<std::string>> run_event_loop(BotTaskState& state) {
  state.gateway_conn->start();
  auto& joins = *state.join_results;
  auto& commands = state.input.commands;
  auto& events = state.gateway_conn->events();
  for (;;) {
    auto picked = async::select(joins, commands, events);
    // `ready` is the position in the `select` call: 0 for joins, 1 for commands, 2 for events.
    const std::size_t ready = co_await std::move(picked);
    if (ready == 0) {
      if (auto outcome = joins.try_receive()) {
        // Must run before `handle_outcome`, which clears the `pending_join` this step compares
        // with and lets go of the outcome's call.
        co_await attach_capture_after_join(state, *outcome);
        handle_outcome(state, std::move(*outcome));
      }
    } else if (ready == 1) {
      auto command = commands.try_receive();
      // An empty receive means that the sending end is gone, and it ends the task just as `Stop`
      // does.
      if (!command || std::holds_alternative<Stop>(*command)) {
        stop(state);
        co_return std::nullopt;
      }
      // Play, PlayList and Test, each awaited before the next event is taken.
      const ClipPlayback clips = clip_playback_of(state);
      if (auto* play = std::get_if<Play>(&*command)) {
        co_await start_clip_track(clips, std::move(play->clip));
      } else if (auto* list = std::get_if<PlayList>(&*command)) {
        co_await replace_clip_queue(clips, std::move(list->clips));
      } else if (auto* test = std::get_if<Test>(&*command)) {
        co_await run_voice_test(clips, std::move(*test));
      }
    } else {
      auto item = events.try_receive();
      // A text marks an end nobody asked for; a stop returns an empty result.
      if (!item) co_return std::string("gateway closed");
      if (const auto* event = std::get_if<gateway::GatewayEvent>(&*item)) {
        handle_event(state, *event);
      } else if (const auto* error = std::get_if<gateway::GatewayError>(&*item)) {
        if (ends_the_task(error->text)) co_return error->text;
        // Other gateway errors are only logged, and the loop waits for the next item.
        log::debug(kLogTarget, "discord gateway: " + error->text);
      }
    }
  }
}

}  // namespace varnell_discord::bot
