#include "app/lib/router/router.h"

#include <cstdint>
#include <utility>

#include "app/lib/dataop/data_operation.h"
#include "bridge/bridge.h"
#include "json/json.h"
#include "platform/path_within.h"
#include "remote/remote_link.h"

namespace varnell_app_lib::router {

namespace json = core::json;
using core::fail;
using Kind = core::bridge::BridgeOutcome::Kind;

namespace {

constexpr std::string_view kFileAccessDenied = "file access denied: choose the file in the dialog";

RequestAnswer unknown_request(std::string_view method) {
  return fail("unknown request: " + std::string(method));
}

// A request id of the `flushed` answer: an unsigned integer, nothing else (-1, 1.5, "7" are
// none).
std::optional<std::uint64_t> flush_request_id(const json::Value& params) {
  if (!params.is_object() || !params.contains("requestId")) return std::nullopt;
  const json::Value& id = params.at("requestId");
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(id.get<std::int64_t>());
  return std::nullopt;
}

std::string member_text(const json::Value& object, std::string_view key) {
  if (!object.contains(key) || !object.at(key).is_string()) return {};
  return object.at(key).get<std::string>();
}

std::optional<RequestAnswer> outcome_answer(core::bridge::BridgeOutcome outcome) {
  if (outcome.kind == Kind::Value) return RequestAnswer(std::move(outcome.value));
  if (outcome.kind == Kind::Error) return RequestAnswer(fail(std::move(outcome.error)));
  return std::nullopt;
}

// Steps 7 to 11, under the write permit the caller holds.
RequestAnswer past_the_gate(std::string_view method, const json::Value& params,
                            std::string_view label, state::Shell& shell) {
  // The peer link's own methods run as a blocking job in the shell's runtime; answered here
  // on the request's own thread.
  if (auto answer = outcome_answer(core::remote::remote_request(*shell.remote, method, params)))
    return std::move(*answer);
  // The shell's native methods hand every request on for now.
  if (method == "engine_command") {
    if (auto denied = check_engine_command_paths(params, shell)) return fail(std::move(*denied));
  }
  const core::bridge::CommandSink sink = [&shell](core::engine::Command command) {
    state::send_engine_command(shell, std::move(command));
  };
  auto outcome = core::bridge::bridge_call(method, params, shell.data_dir, sink);
  if (outcome.kind == Kind::NotHandled) return unknown_request(method);
  if (outcome.kind == Kind::Error) return fail(std::move(outcome.error));
  if (method == "save_document" || method == "save_app_settings") {
    state::shell_broadcast_synced(
        *shell.subscribers,
        synced_event_text(method == "save_document" ? "document" : "settings", params), label);
  }
  return std::move(outcome.value);
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  return "unknown command: " + std::string(name);
}

RequestAnswer handle_request(const json::Value& arguments, std::string_view label,
                             state::Shell& shell) {
  if (!arguments.is_object() || !arguments.contains("method") ||
      !arguments.at("method").is_string())
    return fail("invalid request arguments");
  const std::string method = arguments.at("method").get<std::string>();
  const json::Value empty = json::Value::object();
  const json::Value& params = arguments.contains("params") ? arguments.at("params") : empty;
  return dispatch_request(method, params, label, shell);
}

RequestAnswer dispatch_request(std::string_view method, const json::Value& params,
                               std::string_view label, state::Shell& shell) {
  const std::string caller(label);
  if (method.starts_with("updater_"))
    return shell.updater ? shell.updater->updater_request(method, params, label)
                         : unknown_request(method);
  if (method == "frame_ack") {
    state::acknowledge_frame(*shell.frame_slot);
    return json::Value(nullptr);
  }
  if (method == "flushed") {
    if (const auto id = flush_request_id(params)) {
      const bool ok = params.contains("ok") && params.at("ok") == true;
      (caller == state::kMainWindow ? shell.main_flush : shell.pane_flush).answer_flush(*id, ok);
    }
    return json::Value(nullptr);
  }
  dataop::discard_previews_when_following(shell, method, shell.remote->following.load());
  auto permit = dataop::enter_request(shell, method);
  if (!permit) return fail(std::move(permit).error());
  return past_the_gate(method, params, caller, shell);
  // The permit is given back here, whatever the answer.
}

std::optional<std::string> check_engine_command_paths(const json::Value& params,
                                                      state::Shell& shell) {
  if (!params.is_object() || !params.contains("cmd") || !params.at("cmd").is_object())
    return std::nullopt;
  const json::Value& cmd = params.at("cmd");
  const std::string type = member_text(cmd, "type");
  const std::string path = member_text(cmd, "path");
  if (type == "loadReplay") {
    if (shell.file_access.is_readable_path(path) ||
        (!path.empty() && core::platform::path_within(path, shell.data_dir)))
      return std::nullopt;
    return std::string(kFileAccessDenied);
  }
  if (type == "trackExport" && !shell.file_access.is_writable_path(path))
    return std::string(kFileAccessDenied);
  return std::nullopt;
}

std::string synced_event_text(std::string_view what, const json::Value& params) {
  const bool object = params.is_object();
  json::Writer w;
  w.begin_object().key("t").string("synced").key("d").begin_object().key("what").string(what);
  w.key("game");
  object&& params.contains("game") ? w.value(params.at("game")) : w.null();
  w.key("origin");
  object&& params.contains("origin") ? w.value(params.at("origin")) : w.null();
  return w.end_object().end_object().take();
}

}  // namespace varnell_app_lib::router
