/*
 * Wraps calls that block into jobs and gives their results back as bridge outcomes. The public
 * coroutines pack what a call needs into a job, and run_job sends it to the blocking pool and
 * awaits it. Two kinds of failure meet there: an error the job itself returned, which outcome_of
 * has already turned into an outcome, and a job the runtime could not bring to its end.
 */
#include "app/native/jobs/jobs.h"

#include <utility>

#include "app/ears/max_handlers.h"
#include "discord/bot/discord_dispatch.h"
#include "json/json.h"

namespace varnell_app::native::jobs {

namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
namespace json = varnell_core::json;
using varnell_core::bridge::BridgeOutcome;

namespace {

BridgeOutcome outcome_of(varnell_core::Result<json::Value> answer) {
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

using Job = std::function<varnell_core::Result<json::Value>()>;

// The job's own answer, or the runtime's text when it did not run to its end. Callers name
// their job before awaiting this: g++ 12 mishandles a temporary with a destructor inside a
// co_await expression.
runtime::Task<BridgeOutcome> run_job(runtime::Runtime& runtime, Job job) {
  auto work = [job = std::move(job)] { return outcome_of(job()); };
  auto ran = co_await runtime::blocking_job<BridgeOutcome>(runtime, std::move(work));
  // Only the runtime's failure is tested here; an error returned by the job is already inside the
  // outcome and leaves through the last line.
  if (!ran) co_return BridgeOutcome::failure(std::move(ran).error());
  co_return std::move(ran).value();
}

}  // namespace

runtime::Task<BridgeOutcome> max_audio_job(runtime::Runtime& runtime, state::Shell& shell,
                                           const json::Value& params) {
  if (!shell.ears) co_return BridgeOutcome::not_handled();
  // Only a text `pcm` is copied, so the job carries none of the other params; without one,
  // max_audio gets an empty object.
  json::Value pcm = json::Value::object();
  if (params.is_object() && params.contains("pcm") && params.at("pcm").is_string())
    pcm["pcm"] = params.at("pcm");
  // The shell is captured by reference, unlike the ears handle, so it must stay alive until the
  // job has ended.
  Job job = [ears = shell.ears, pcm = std::move(pcm), &shell] {
    return varnell_app::ears::max_audio(*ears, pcm, [&shell](varnell_core::engine::Command c) {
      state::send_engine_command(shell, std::move(c));
    });
  };
  co_return co_await run_job(runtime, std::move(job));
}

runtime::Task<BridgeOutcome> discord_call_job(runtime::Runtime& runtime, state::Shell& shell,
                                              const std::string& method,
                                              const json::Value& params) {
  if (!shell.discord) co_return BridgeOutcome::failure("unknown request: " + method);
  // Method and params are copied, since the job runs on the pool and must not depend on the
  // caller's references.
  Job job = [discord = shell.discord, method, params] {
    return varnell_discord::bot::discord_dispatch(*discord, method, params);
  };
  co_return co_await run_job(runtime, std::move(job));
}

runtime::Task<BridgeOutcome> device_permission_job(
    runtime::Runtime& runtime, const std::shared_ptr<const varnell_app::device::Device>& device,
    varnell_app::device::DeviceMethod which, const json::Value& params) {
  // `device` must hold a device, as the job dereferences it; the copied shared_ptr keeps it alive
  // until the job is done.
  Job job = [device, which, params] {
    return varnell_core::Result<json::Value>(
        varnell_app::device::device_answer(*device, which, params));
  };
  co_return co_await run_job(runtime, std::move(job));
}

}  // namespace varnell_app::native::jobs
