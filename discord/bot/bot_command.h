#pragma once

// What the controller hands the bot task: commands on an unbounded channel, and at the start
// the token and the shared parts the task reads and writes.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "async/oneshot.h"
#include "async/queue.h"
#include "async/runtime.h"
#include "discord/bot/bot_status.h"
#include "discord/rest/endpoints.h"
#include "discord/speech/discord_speech.h"
#include "discord/voice/voice_connection.h"
#include "json/value.h"

namespace varnell_discord::bot {

// Clip name ("en/volta_01", "radio/bip_in") to its MP3 bytes, or none. Safe on any thread.
using ClipResolver = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view)>;

struct Play {
  std::string clip;
};
// The voice test: the clip to play and where its report goes.
struct Test {
  std::string clip;
  std::shared_ptr<varnell_core::async::OneshotSender<varnell_core::json::Value>> reply;
};
struct PlayList {
  std::vector<std::string> clips;  // played in this order
};
struct Stop {};

using BotCommand = std::variant<Play, Test, PlayList, Stop>;

struct SharedVolume {
  std::mutex mutex;
  float value = 1.0F;
};

// The slot of the listener of the owner's speech (shared with its capture on each call).
using ListenerSlot = speech::ListenerSlot;

// Everything one start hands its task. The shared parts outlive a stop while the task runs.
struct BotTaskInput {
  std::string token;  // trimmed
  varnell_core::async::QueueReceiver<BotCommand> commands;
  std::shared_ptr<SharedStatus> status;
  std::uint64_t generation = 0;  // the start's, for update_status
  std::shared_ptr<SharedVolume> volume;
  std::shared_ptr<ListenerSlot> listener;
  std::shared_ptr<const ClipResolver> resolver;
  // Where Discord is, and the runtime the task runs on (the spawner's; it outlives the task).
  std::shared_ptr<const rest::DiscordEndpoints> endpoints;
  varnell_core::async::Runtime* runtime = nullptr;
  // Makes each call's voice connection; none: a join completes with the gateway's answers.
  std::shared_ptr<voice::VoiceConnector> voice_connector;
};

}  // namespace varnell_discord::bot
