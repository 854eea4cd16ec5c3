#include "app/lib/router/router.h"

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "app/lib/dataop/data_operation.h"
#include "app/lib/router/router_task.h"
#include "app/native/dispatch/dispatch_native.h"
#include "bridge/bridge.h"
#include "json/json.h"
#include "platform/path_within.h"
#include "remote/remote_link.h"

namespace varnell_app::lib::router {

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

// The `remote_` job: the peer link's call on the blocking pool; a job that fails answers
// with its own text.
runtime::Task<core::bridge::BridgeOutcome> remote_call_job(runtime::Runtime& runtime,
                                                           state::Shell& shell,
                                                           const std::string& method,
                                                           const json::Value& params) {
  auto job = [link = shell.remote, method, params] {
    return core::remote::remote_request(*link, method, params);
  };
  auto ran = co_await runtime::blocking_job<core::bridge::BridgeOutcome>(runtime, std::move(job));
  if (!ran) co_return core::bridge::BridgeOutcome::failure(std::move(ran).error());
  co_return std::move(ran).value();
}

// An "updater_…" request on the blocking pool: a release check waits on the network for
// up to its timeout.
runtime::Task<RequestAnswer> updater_job(runtime::Runtime& runtime, state::Shell& shell,
                                         const std::string& method, const json::Value& params,
                                         const std::string& label) {
  auto job = [updater = shell.updater, method, params, label] {
    return updater->updater_request(method, params, label);
  };
  auto ran = co_await runtime::blocking_job<RequestAnswer>(runtime, std::move(job));
  if (!ran) co_return fail(std::move(ran).error());
  co_return std::move(ran).value();
}

// Steps 7 to 11, under the write permit the caller holds.
runtime::Task<RequestAnswer> past_the_gate(runtime::Runtime& runtime, state::Shell& shell,
                                           const std::string& method, const json::Value& params,
                                           const std::string& label) {
  // Step 7: the peer link. It never answers later yet: nothing is forwarded to a driver.
  core::bridge::BridgeOutcome linked;
  if (method.starts_with("remote_"))
    linked = co_await remote_call_job(runtime, shell, method, params);
  else
    linked = core::remote::remote_request(*shell.remote, method, params);
  if (auto answer = outcome_answer(std::move(linked))) co_return std::move(*answer);
  if (auto answer = outcome_answer(co_await varnell_app::native::dispatch::dispatch_native(
          runtime, shell, method, params, label)))
    co_return std::move(*answer);
  if (method == "engine_command") {
    if (auto denied = check_engine_command_paths(params, shell)) co_return fail(std::move(*denied));
  }
  const core::bridge::CommandSink sink = [&shell](core::engine::Command command) {
    state::send_engine_command(shell, std::move(command));
  };
  auto outcome = core::bridge::bridge_call(method, params, shell.data_dir, sink);
  if (outcome.kind == Kind::NotHandled) co_return unknown_request(method);
  if (outcome.kind == Kind::Error) co_return fail(std::move(outcome.error));
  if (method == "save_document" || method == "save_app_settings") {
    state::shell_broadcast_synced(
        *shell.subscribers,
        synced_event_text(method == "save_document" ? "document" : "settings", params), label);
  }
  co_return std::move(outcome.value);
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  return "unknown command: " + std::string(name);
}

runtime::Task<RequestAnswer> dispatch_request(runtime::Runtime& runtime, state::Shell& shell,
                                              std::string method, json::Value params,
                                              std::string label) {
  if (method.starts_with("updater_")) {
    if (!shell.updater) co_return unknown_request(method);
    co_return co_await updater_job(runtime, shell, method, params, label);
  }
  if (method == "frame_ack") {
    state::acknowledge_frame(*shell.frame_slot);
    co_return json::Value(nullptr);
  }
  if (method == "flushed") {
    if (const auto id = flush_request_id(params)) {
      const bool ok = params.contains("ok") && params.at("ok") == true;
      (label == state::kMainWindow ? shell.main_flush : shell.pane_flush).answer_flush(*id, ok);
    }
    co_return json::Value(nullptr);
  }
  dataop::discard_previews_when_following(shell, method, shell.remote->following.load());
  auto permit = dataop::enter_request(shell, method);
  if (!permit) co_return fail(std::move(permit).error());
  co_return co_await past_the_gate(runtime, shell, method, params, label);
  // The permit is given back here, whatever the answer.
}

namespace {

// The command's arguments: the method and its params, or the refusal.
core::Result<std::pair<std::string, json::Value>> read_arguments(const json::Value& arguments) {
  if (!arguments.is_object() || !arguments.contains("method") ||
      !arguments.at("method").is_string())
    return fail("invalid request arguments");
  return std::pair(arguments.at("method").get<std::string>(),
                   arguments.contains("params") ? arguments.at("params") : json::Value::object());
}

}  // namespace

void handle_request(runtime::Runtime& runtime, state::Shell& shell, const json::Value& arguments,
                    std::string label, Answered answered) {
  auto read = read_arguments(arguments);
  if (!read) {
    answered(fail(std::move(read).error()));
    return;
  }
  auto [method, params] = std::move(read).value();
  auto task = [](runtime::Runtime& rt, state::Shell& sh, std::string m, json::Value p,
                 std::string l, std::shared_ptr<Answered> done) -> runtime::Task<void> {
    (*done)(co_await dispatch_request(rt, sh, std::move(m), std::move(p), std::move(l)));
  };
  auto done = std::make_shared<Answered>(std::move(answered));
  // A task that ends by an exception still answers: with its text.
  runtime::spawn(runtime,
                 task(runtime, shell, std::move(method), std::move(params), std::move(label), done),
                 [done](std::exception_ptr error) {
                   if (!error) return;
                   try {
                     std::rethrow_exception(error);
                   } catch (const std::exception& e) {
                     (*done)(fail(std::string("request failed: ") + e.what()));
                   } catch (...) {
                     (*done)(fail("request failed"));
                   }
                 });
}

RequestAnswer wait_request(runtime::Runtime& runtime, state::Shell& shell,
                           const json::Value& arguments, std::string_view label) {
  std::promise<RequestAnswer> promise;
  auto future = promise.get_future();
  handle_request(runtime, shell, arguments, std::string(label),
                 [&promise](RequestAnswer answer) { promise.set_value(std::move(answer)); });
  return future.get();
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

}  // namespace varnell_app::lib::router
