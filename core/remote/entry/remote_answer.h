#pragma once

// What the link's request entry gives back to the shell's router for one request: a finished
// answer (a value or an error text), "not handled" (the router runs the request's row on this
// app), or a pending answer from the followed driver that the router waits for without
// holding a thread.

#include <optional>
#include <string>
#include <utility>

#include "async/oneshot.h"
#include "base/result.h"
#include "json/json.h"

namespace varnell_core::remote::entry {

// The one answer a forwarded request gets: the driver's result as compact JSON text ("null"
// without one), or an error text (the driver's, "connection lost", "the driver's app did not
// answer").
using ForwardedAnswer = Result<std::string>;

// The text of a pending answer whose slot closes without an answer.
inline constexpr std::string_view kConnectionLost = "connection lost";

struct RemoteAnswer {
  enum class Kind : unsigned char { Value, Error, NotHandled, Pending };

  Kind kind = Kind::NotHandled;
  json::Value value;  // Kind::Value
  std::string error;  // Kind::Error, passed on unchanged
  // Kind::Pending: the receiving end of the request's answer slot.
  std::optional<async::OneshotReceiver<ForwardedAnswer>> pending;

  static RemoteAnswer answer(json::Value value) {
    RemoteAnswer a;
    a.kind = Kind::Value;
    a.value = std::move(value);
    return a;
  }
  static RemoteAnswer failure(std::string text) {
    RemoteAnswer a;
    a.kind = Kind::Error;
    a.error = std::move(text);
    return a;
  }
  static RemoteAnswer not_handled() { return {}; }
  static RemoteAnswer waiting(async::OneshotReceiver<ForwardedAnswer> slot) {
    RemoteAnswer a;
    a.kind = Kind::Pending;
    a.pending.emplace(std::move(slot));
    return a;
  }
};

}  // namespace varnell_core::remote::entry
