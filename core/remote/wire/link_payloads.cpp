/*
 * Converts between the handshake, request and reply structures and their JSON text. Each writer
 * fills one object and dumps it; each reader parses through payload_value, checks that it has an
 * object and then checks the type of a member before taking its value. Malformed input therefore
 * ends as an absent member, a default or an error outcome, and the caller decides what that means.
 * A request's id ties the two directions together: the driver's side keeps it as a JSON value of
 * whatever type, while the engineer's side reads it back as an unsigned integer.
 */
#include "remote/wire/link_payloads.h"

#include "json/json.h"
#include "varnell_version.h"

namespace varnell_core::remote::wire {
namespace {

// Borrows the payload's bytes without copying or checking them, so the view must not outlive the
// payload.
std::string_view text_of(std::span<const std::uint8_t> payload) {
  return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

// The payload's value; null when it is no JSON.
json::Value payload_value(std::span<const std::uint8_t> payload) {
  auto parsed = json::parse(text_of(payload));
  if (!parsed) return json::Value();
  return std::move(parsed).value();
}

// The object check comes before the lookup and the string check before get, so a payload of
// another shape gives nothing.
std::optional<std::string> string_member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const json::Value& member = object[key];
  if (!member.is_string()) return std::nullopt;
  return member.get<std::string>();
}

}  // namespace

std::string write_engineer_hello(const EngineerHello& hello) {
  json::Value out = json::Value::object();
  out["appVersion"] = VARNELL_VERSION;
  out["name"] = hello.name;
  out["registry"] = hello.registry;
  out["secret"] = hello.secret;
  return json::dump(out);
}

// Keeps two failures apart: [] gives nothing at all, while {"name":5} gives a HelloMembers with
// all three members absent.
std::optional<HelloMembers> read_engineer_hello(std::span<const std::uint8_t> payload) {
  const json::Value value = payload_value(payload);
  if (!value.is_object()) return std::nullopt;
  return HelloMembers{string_member(value, "name"), string_member(value, "registry"),
                      string_member(value, "secret")};
}

std::string_view reject_reason_text(RejectReason reason) {
  switch (reason) {
    case RejectReason::BadCode: return "badCode";
    case RejectReason::Version: return "version";
    case RejectReason::Full: return "full";
  }
  // Reached for a value outside the enum, as each named reason returns above.
  return "badCode";
}

std::string write_hello_accept(std::string_view driver) {
  json::Value out = json::Value::object();
  out["appVersion"] = VARNELL_VERSION;
  out["driver"] = driver;
  return json::dump(out);
}

std::string write_hello_reject(RejectReason reason) {
  json::Value out = json::Value::object();
  if (reason == RejectReason::Version) out["appVersion"] = VARNELL_VERSION;
  out["reason"] = reject_reason_text(reason);
  return json::dump(out);
}

std::string read_accept_driver(std::span<const std::uint8_t> payload) {
  // Bad JSON, a missing driver and a driver that is no string all give the same empty text.
  return string_member(payload_value(payload), "driver").value_or("");
}

std::optional<std::string> read_reject_reason(std::span<const std::uint8_t> payload) {
  return string_member(payload_value(payload), "reason");
}

std::string write_engineer_request(std::uint64_t id, std::string_view method,
                                   const json::Value& params) {
  json::Value out = json::Value::object();
  out["id"] = id;
  out["method"] = method;
  out["params"] = params;
  return json::dump(out);
}

EngineerRequest read_engineer_request(std::span<const std::uint8_t> payload) {
  json::Value value = payload_value(payload);
  EngineerRequest request;
  if (!value.is_object()) return request;
  // The id and params are moved out of the parsed value, not copied. Each move takes its own
  // member, so the method can still be read in between.
  if (value.contains("id")) request.id = std::move(value["id"]);
  request.method = string_member(value, "method").value_or("");
  if (value.contains("params")) request.params = std::move(value["params"]);
  return request;
}

std::string write_engineer_reply(const json::Value& id, const Result<json::Value>& outcome) {
  json::Value out = json::Value::object();
  out["id"] = id;
  out["ok"] = outcome.ok();
  // The same outcome sets `ok` and picks the member, so a reply holds either a result or an error,
  // not both.
  if (outcome) {
    out["result"] = *outcome;
  } else {
    out["error"] = outcome.error();
  }
  return json::dump(out);
}

ReceivedReply read_engineer_reply(std::span<const std::uint8_t> payload) {
  const json::Value value = payload_value(payload);
  ReceivedReply reply;
  if (!value.is_object()) {
    reply.outcome = fail("error");
    return reply;
  }
  const json::Value& id = value["id"];
  // An id such as "7" or -1 fails this check and leaves the 0, while the outcome below is still
  // read.
  if (id.is_number_unsigned()) reply.id = id.get<std::uint64_t>();
  const json::Value& ok = value["ok"];
  // The type is checked first, so {"id":7,"ok":1,"result":2} is a failure with the text "error": 1
  // is a number, not the boolean true.
  if (ok.is_boolean() && ok.get<bool>()) {
    reply.outcome = value["result"];
  } else {
    reply.outcome = fail(string_member(value, "error").value_or("error"));
  }
  return reply;
}

}  // namespace varnell_core::remote::wire
