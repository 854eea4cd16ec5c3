#pragma once

// The JSON payloads of the Hello, Accept, Reject, Request and Reply messages. Writers give
// the compact text with keys in ascending byte order; readers take members by name, ignore
// the rest, and read a payload that is no JSON as null. The app version written is the
// program's own ("0.7.0").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace varnell_core::remote::wire {

// --- Hello (engineer to driver) --------------------------------------------------------
struct EngineerHello {
  std::string name;      // as the engineer entered it, in full
  std::string registry;  // registry_hash()
  std::string secret;    // secret_text() of the code's secret
};
std::string write_engineer_hello(const EngineerHello& hello);

// What a driver reads off a hello: each member when it is a JSON string, else absent.
struct HelloMembers {
  std::optional<std::string> name;
  std::optional<std::string> registry;
  std::optional<std::string> secret;
};
// Nothing when the payload is no JSON object.
std::optional<HelloMembers> read_engineer_hello(std::span<const std::uint8_t> payload);

// --- Accept and Reject (driver to engineer) --------------------------------------------
enum class RejectReason : std::uint8_t { BadCode, Version, Full };
std::string_view reject_reason_text(RejectReason reason);  // "badCode", "version", "full"

std::string write_hello_accept(std::string_view driver);
// `appVersion` only with Version.
std::string write_hello_reject(RejectReason reason);

// An accept's `driver` when it is a string, else the empty text.
std::string read_accept_driver(std::span<const std::uint8_t> payload);
// A reject's `reason` when it is a string.
std::optional<std::string> read_reject_reason(std::span<const std::uint8_t> payload);

// --- Request (engineer to driver) ------------------------------------------------------
struct EngineerRequest {
  json::Value id;      // null when missing; any value is repeated in the reply
  std::string method;  // empty when missing or not a string
  json::Value params;  // null when missing
};
std::string write_engineer_request(std::uint64_t id, std::string_view method,
                                   const json::Value& params);
// A payload that is no JSON object has every member missing.
EngineerRequest read_engineer_request(std::span<const std::uint8_t> payload);

// --- Reply (driver to engineer) --------------------------------------------------------
// {"id","ok":true,"result"} for an answer, {"error","id","ok":false} for an error text.
std::string write_engineer_reply(const json::Value& id, const Result<json::Value>& outcome);

struct ReceivedReply {
  // The `id` when it is a non-negative JSON integer, else 0, which no request has.
  std::uint64_t id = 0;
  // `result` (null when missing) when `ok` is the boolean true; else `error` when it is a
  // string, or "error".
  Result<json::Value> outcome = json::Value();
};
ReceivedReply read_engineer_reply(std::span<const std::uint8_t> payload);

}  // namespace varnell_core::remote::wire
