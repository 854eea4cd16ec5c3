/*
 * Turns a reply payload into a call id and an outcome. The result starts out as id 0 with the
 * fallback error, so each early return already carries a complete answer.
 */
#include "remote/follow/engineer_reply.h"

#include <string_view>

#include "json/json.h"

namespace varnell_core::remote::follow {

namespace {

std::uint64_t reply_id(const json::Value& reply) {
  if (!reply.is_object()) return 0;
  const auto id = reply.find("id");
  if (id == reply.end()) return 0;
  // A float (5.0), a text ("5") or an integer past 2^64 - 1 (read as a float) is no id.
  if (id->is_number_unsigned()) return id->get<std::uint64_t>();
  // Reached by integers held as signed; -5 gives 0 here instead of wrapping to a huge id.
  if (id->is_number_integer()) {
    const auto value = id->get<std::int64_t>();
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
  }
  return 0;
}

}  // namespace

EngineerReplyRead read_engineer_reply(std::span<const std::uint8_t> payload) {
  const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  auto parsed = json::parse(text);
  EngineerReplyRead read;
  if (!parsed) return read;
  const json::Value& reply = *parsed;
  read.id = reply_id(reply);
  if (read.id == 0) return read;
  const auto ok = reply.find("ok");
  // The type is tested before the value is taken, so "ok":1 or "ok":"true" counts as a failure.
  // {"id":7,"ok":true,"result":{"a":1}} gives id 7 and the text {"a":1}.
  if (ok != reply.end() && ok->is_boolean() && ok->get<bool>()) {
    const auto result = reply.find("result");
    read.outcome = result == reply.end() ? std::string("null") : json::dump(*result);
    return read;
  }
  const auto error = reply.find("error");
  if (error != reply.end() && error->is_string()) read.outcome = fail(error->get<std::string>());
  return read;
}

}  // namespace varnell_core::remote::follow
