/*
 * Carries one engineer's request from its payload to its queued reply. serve_engineer_request
 * decodes the payload, lets relay_engineer_request settle it and offers the framed outcome to the
 * queue. The relay goes through the write gate and the allow-lists, then raises an event in the
 * driver's windows or calls the bridge with a sink that feeds the engine. Refusals come back as
 * error results, so they are framed as replies too.
 */
#include "remote/share/request_relay.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/command/command.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "remote/remote_link.h"
#include "remote/share/engineer_allow_list.h"
#include "remote/share/relay_rules.h"
#include "remote/wire/link_payloads.h"

namespace varnell_core::remote::share {

namespace {

// Without a sink the event is dropped and the request still succeeds.
void raise(RemoteLink& link, std::string text) {
  if (link.sink) link.sink(std::move(text));
}

// A copy of the engine's sender, taken under its lock; the lock is not held for the call.
std::optional<EngineSender> copy_engine_sender(RemoteLink& link) {
  std::lock_guard lock(link.engine_mutex);
  if (!link.engine) return std::nullopt;
  return link.engine->clone();
}

}  // namespace

Result<json::Value> relay_engineer_request(RemoteLink& link, const RelayServices& services,
                                           std::string_view method, const json::Value& params) {
  // First, even before the allow-list: a refused command still meets a closed gate.
  std::optional<gate::WritePermit> permit;
  if (engineer_method_writes(method) && services.gate) {
    // A refusal by the gate returns from here with the gate's error, before any other check.
    VARNELL_ASSIGN_OR_RETURN(auto given, gate::enter_app_data_write(services.gate));
    // Moved to the outer scope so that the permit is held through the bridge call and the event,
    // until the function returns.
    permit.emplace(std::move(given));
  }
  if (!engineer_method_allowed(method)) return fail("not allowed: " + std::string(method));
  if (method == kRemoteScreen) {
    raise(link, engineer_screen_event(engineer_screen(params)));
    return json::Value();
  }
  if (method == kRemoteMessage) {
    raise(link, engineer_message_event(engineer_message(params)));
    return json::Value();
  }
  if (method == kEngineCommand) {
    // Being allowed to call engine_command says nothing about the command inside, so its type is
    // checked against a list of its own.
    const std::string type = engine_command_type(params);
    if (!engineer_command_allowed(type))
      return fail("the driver's app does not accept " + type + " from the engineer");
  }

  // Shared with the sink, so the sender lives as long as any copy of the sink does. It is empty
  // when no engine is set; commands are then dropped, but the bridge is still called.
  auto sender = std::make_shared<std::optional<EngineSender>>(copy_engine_sender(link));
  const bridge::CommandSink relay_command_sink = [sender](engine::Command command) {
    if (*sender) (void)(*sender)->send(std::move(command));  // an ended engine drops it
  };
  bridge::BridgeOutcome outcome =
      services.bridge(method, params, link.data_dir, relay_command_sink);
  switch (outcome.kind) {
    case bridge::BridgeOutcome::Kind::NotHandled:
      return fail("unknown request: " + std::string(method));
    case bridge::BridgeOutcome::Kind::Error: return fail(std::move(outcome.error));
    case bridge::BridgeOutcome::Kind::Value: break;
  }
  // Reached only when the bridge returned a value, so a failed save announces no document.
  if (method == kSaveDocument) raise(link, remote_document_event(params));
  return std::move(outcome.value);
}

void serve_engineer_request(RemoteLink& link, const RelayServices& services,
                            std::span<const std::uint8_t> payload,
                            async::QueueSender<LinkBuffer>& queue, EngineerConnection* connection) {
  wire::EngineerRequest request = wire::read_engineer_request(payload);
  const Result<json::Value> outcome =
      relay_engineer_request(link, services, request.method, request.params);
  // The outcome is framed whether it is a value or an error. With no connection given, a full
  // queue just loses the reply.
  if (queue.try_send(frame_engineer_reply(request.id, outcome)) == async::SendOutcome::Full &&
      connection != nullptr)
    connection->close(kCloseTooFarBehind, kTooFarBehindReason);
}

}  // namespace varnell_core::remote::share
