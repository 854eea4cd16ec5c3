#pragma once

// The pure rules of an engineer's request on the driver's side: what the two driver-facing
// methods read from their params, which engine command a request names, the events raised
// in the driver's windows and the framed reply.

#include <cstdint>
#include <string>

#include "base/result.h"
#include "json/value.h"
#include "remote/link_mode.h"

namespace varnell_core::remote::share {

inline constexpr std::size_t kMaxMessageChars = 140;
inline constexpr std::size_t kMaxMessageKindChars = 20;
inline constexpr unsigned kLastScreen = 3;
inline constexpr std::string_view kAnswerTooLarge = "the answer is too large for the link";

// `screen` of an object's params when it is a non-negative integer, 3 at most; else 0.
unsigned engineer_screen(const json::Value& params);

struct EngineerMessage {
  std::string text;  // `text` when a string, else empty; its first 140 characters
  std::string kind;  // `kind` when a string, else "info"; its first 20 characters
};
EngineerMessage engineer_message(const json::Value& params);

// The `type` of the params' `cmd` object when it is a string, else the empty text.
std::string engine_command_type(const json::Value& params);

// The events, compact with their keys in order: {"d":{"screen":N},"t":"engineerScreen"},
// {"d":{"kind":K,"text":T},"t":"engineerMessage"}, {"d":{"game":G},"t":"remoteDocument"}
// (G the params' `game` as it is, null when absent).
std::string engineer_screen_event(unsigned screen);
std::string engineer_message_event(const EngineerMessage& message);
std::string remote_document_event(const json::Value& params);

// The kind-7 link message of the outcome. A reply the engineer's reader would refuse (its
// length above the link's 40 MiB) becomes the error kAnswerTooLarge with the same id.
LinkBuffer frame_engineer_reply(const json::Value& id, const Result<json::Value>& outcome);

}  // namespace varnell_core::remote::share
