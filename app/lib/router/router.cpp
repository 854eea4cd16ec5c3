#include "app/lib/router/router.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "app/discord/settings_file.h"
#include "app/lib/dataop/data_operation.h"
#include "app/lib/requests/native_row.h"
#include "app/lib/router/router_task.h"
#include "app/native/dispatch/request_table.h"
#include "async/signal.h"
#include "bridge/bridge.h"
#include "bridge/method_index.h"
#include "bridge/request.h"
#include "discord/bot/discord_bot.h"
#include "json/json.h"
#include "platform/path_within.h"
#include "remote/entry/route_while_following.h"
#include "remote/remote_link.h"

namespace varnell_app::lib::router {

namespace json = core::json;
namespace dispatch = varnell_app::native::dispatch;
using core::fail;
using core::bridge::BridgeOutcome;
using Kind = BridgeOutcome::Kind;

namespace {

constexpr std::string_view kFileAccessDenied = "file access denied: choose the file in the dialog";

RequestAnswer unknown_request(std::string_view method) {
  return fail("unknown request: " + std::string(method));
}

std::string member_text(const json::Value& object, std::string_view key) {
  if (!object.contains(key) || !object.at(key).is_string()) return {};
  return object.at(key).get<std::string>();
}

using Job = std::function<BridgeOutcome()>;

// The job's own answer, or the runtime's text when it did not run to its end. Callers name
// their job before awaiting this: g++ 12 mishandles a temporary with a destructor inside a
// co_await expression, and destroys a lambda twice when it is a coroutine's parameter.
runtime::Task<BridgeOutcome> on_blocking_pool(runtime::Runtime& runtime, Job job) {
  auto ran = co_await runtime::blocking_job<BridgeOutcome>(runtime, std::move(job));
  if (!ran) co_return BridgeOutcome::failure(std::move(ran).error());
  co_return std::move(ran).value();
}

BridgeOutcome outcome_of(core::Result<json::Value> answer) {
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

core::bridge::CommandSink engine_sink(state::Shell& shell) {
  return [&shell](core::engine::Command command) {
    state::send_engine_command(shell, std::move(command));
  };
}

// A Max row: unknown without a speech state; on the blocking pool when its row says so.
// `max_config` also hands its `lang` to the Discord bot, whose clips follow the engineer's
// language whatever the settings' answer.
runtime::Task<BridgeOutcome> run_max_row(runtime::Runtime& runtime, state::Shell& shell,
                                         const requests::NativeRow& row,
                                         const json::Value& params) {
  if (!shell.ears) co_return BridgeOutcome::not_handled();
  Job job = [&shell, handler = row.max, name = row.name, params] {
    requests::MaxServices services{*shell.ears, engine_sink(shell)};
    BridgeOutcome outcome = outcome_of(handler(services, params));
    if (name == "max_config" && shell.discord)
      varnell_app::discord::set_discord_lang(*shell.discord, member_text(params, "lang"));
    return outcome;
  };
  if (row.marks.pool == core::bridge::Pool::Worker) co_return job();
  co_return co_await on_blocking_pool(runtime, std::move(job));
}

// The row's handler where its marks say: a core row through the core request entry, the
// shell's on the worker or the blocking pool.
runtime::Task<BridgeOutcome> run_row(runtime::Runtime& runtime, state::Shell& shell,
                                     const dispatch::RequestRow& row, const std::string& method,
                                     const json::Value& params, const std::string& label) {
  if (row.core) {
    // The bot is stopped and its settings forgotten before the core removes "discord.json",
    // so no later save of the shell's copy writes the token back.
    if (method == "reset_app_data" && shell.discord)
      varnell_app::discord::reset_discord_settings(*shell.discord);
    co_return core::bridge::run_method(*row.core, params, shell.data_dir, engine_sink(shell));
  }
  const requests::NativeRow& native = *row.native;
  if (native.max) co_return co_await run_max_row(runtime, shell, native, params);
  if (native.task) {
    const requests::NativeCall call{runtime, shell, method, params, label};
    co_return co_await native.task(call);
  }
  if (native.marks.pool == core::bridge::Pool::Worker)
    co_return native.sync(requests::NativeCall{runtime, shell, method, params, label});
  Job job = [&runtime, &shell, handler = native.sync, method, params, label] {
    return handler(requests::NativeCall{runtime, shell, method, params, label});
  };
  co_return co_await on_blocking_pool(runtime, std::move(job));
}

std::string_view synced_what(core::bridge::Synced synced) {
  return synced == core::bridge::Synced::Document ? "document" : "settings";
}

// The steps past the gate and the peer link (the caller holds what it asked of the gate): the
// path check, the row, the "synced" echo.
runtime::Task<RequestAnswer> run_here(runtime::Runtime& runtime, state::Shell& shell,
                                      const dispatch::RequestRow* row, const std::string& method,
                                      const json::Value& params, const std::string& label) {
  if (row == nullptr) co_return unknown_request(method);
  if (row->marks.paths == core::bridge::PathPolicy::EngineCommand) {
    if (auto denied = check_engine_command_paths(params, shell)) co_return fail(std::move(*denied));
  }
  BridgeOutcome outcome = co_await run_row(runtime, shell, *row, method, params, label);
  if (outcome.kind == Kind::NotHandled) co_return unknown_request(method);
  if (outcome.kind == Kind::Error) co_return fail(std::move(outcome.error));
  if (row->marks.synced != core::bridge::Synced::None)
    state::shell_broadcast_synced(*shell.subscribers,
                                  synced_event_text(synced_what(row->marks.synced), params), label);
  co_return std::move(outcome.value);
}

using core::remote::entry::ForwardedAnswer;
using ForwardedSlot = core::async::OneshotReceiver<ForwardedAnswer>;

// The slot's one answer, the request's task parked meanwhile: it holds no worker and resumes
// on one. A slot that closes without an answer is "connection lost".
runtime::Task<ForwardedAnswer> forwarded_answer(ForwardedSlot& slot) {
  auto signal = std::make_shared<core::async::Signal>();
  auto arrived = boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      [signal, &slot](auto handler) {
        // std::function wants a copyable callable: the handler waits in a shared box.
        auto box = std::make_shared<decltype(handler)>(std::move(handler));
        signal->on_fire([box] { boost::asio::post(std::move(*box)); });
        slot.arm(signal);
      },
      boost::asio::use_awaitable);
  co_await std::move(arrived);
  slot.disarm();
  if (std::optional<ForwardedAnswer> answer = slot.try_receive()) co_return std::move(*answer);
  co_return fail(std::string(core::remote::entry::kConnectionLost));
}

// The driver's result as a value; a text that is no JSON (no driver sends one) is an error.
RequestAnswer read_forwarded(ForwardedAnswer answer) {
  if (!answer) return fail(std::move(answer).error());
  auto value = json::parse(*answer);
  if (!value) return fail("the driver's answer is not JSON");
  return std::move(value).value();
}

// The peer link's step, then this app's row when the link hands the request back.
runtime::Task<RequestAnswer> past_the_gate(runtime::Runtime& runtime, state::Shell& shell,
                                           const dispatch::RequestRow* row,
                                           const std::string& method, const json::Value& params,
                                           const std::string& label,
                                           core::gate::WritePermit* permit) {
  using Routed = core::remote::entry::RemoteAnswer::Kind;
  core::remote::entry::RemoteAnswer routed = core::remote::entry::route_while_following(
      *shell.remote, method, row == nullptr || row->marks.while_following, params);
  switch (routed.kind) {
    case Routed::Value: co_return std::move(routed.value);
    case Routed::Error: co_return fail(std::move(routed.error));
    case Routed::Pending: {
      // A forwarded request writes nothing here: its permit goes back before the wait of up
      // to a minute, so a data operation is not held up by it.
      if (permit) core::gate::release_app_data_write(*permit);
      ForwardedAnswer answer = co_await forwarded_answer(*routed.pending);
      co_return read_forwarded(std::move(answer));
    }
    case Routed::NotHandled: break;
  }
  co_return co_await run_here(runtime, shell, row, method, params, label);
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  return "unknown command: " + std::string(name);
}

runtime::Task<RequestAnswer> dispatch_request(runtime::Runtime& runtime, state::Shell& shell,
                                              std::string method, json::Value params,
                                              std::string label) {
  // The one look-up; an unknown name passes the gate as any other before it is refused.
  const dispatch::RequestRow* row = dispatch::find_request(method);
  const core::bridge::Gate gate = row ? row->marks.gate : core::bridge::Gate::Permit;
  if (gate == core::bridge::Gate::None)
    co_return co_await run_here(runtime, shell, row, method, params, label);
  dataop::discard_previews_when_following(shell, gate, shell.remote->following.load());
  auto permit = dataop::enter_request(shell, gate);
  if (!permit) co_return fail(std::move(permit).error());
  core::gate::WritePermit* held = *permit ? &**permit : nullptr;
  co_return co_await past_the_gate(runtime, shell, row, method, params, label, held);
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
