#include "discord/bot/bot_task_private.h"
#include "discord/speech/owner_speech_capture.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;

// Only a join the loop will accept (the one it waits for, and a success) gets a capture; a
// stale or failed outcome leaves the call as it is.
async::Task<void> attach_capture_after_join(const BotTaskState& state, const JoinOutcome& outcome) {
  if (state.pending_join != VoicePlace{outcome.guild, outcome.channel}) co_return;
  const auto* call = std::get_if<std::shared_ptr<voice::Call>>(&outcome.outcome);
  if (call == nullptr || !*call) co_return;
  auto held = co_await (*call)->call_lock().lock();
  speech::attach_owner_capture(**call, state.owner_id, state.input.listener);
}

}  // namespace varnell_discord::bot
