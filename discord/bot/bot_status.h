#pragma once

// What the web interface shows of the bot, shared by the controller and the bot task.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "json/value.h"

namespace varnell_discord::bot {

// `state`: "off" | "connecting" | "waiting" | "inVoice" | "error"; `error`: "invalidToken",
// "network", "other" or "voice".
struct BotStatus {
  std::string state = "off";
  std::optional<std::string> botName;
  std::optional<std::string> channel;
  std::optional<std::string> error;
  std::uint64_t servers = 0;
};

// The status as the web interface reads it: {"botName","channel","error","servers","state"},
// an empty text as null.
varnell_core::json::Value bot_status_json(const BotStatus& status);

// The status under its own lock. Every start begins a new generation: a task's writes carry
// the generation it was started in, and those of an older task are dropped, so a task that
// fails late cannot overwrite the status of the one that replaced it.
struct SharedStatus {
  std::mutex mutex;
  BotStatus status;
  std::uint64_t generation = 0;
};

// Applies `change` to the status when `generation` is still the current one; false otherwise.
template <class F>
bool update_status(SharedStatus& shared, std::uint64_t generation, F&& change) {
  std::lock_guard lock(shared.mutex);
  if (shared.generation != generation) return false;
  change(shared.status);
  return true;
}

}  // namespace varnell_discord::bot
