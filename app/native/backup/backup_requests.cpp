/*
 * Answers the four backup requests and publishes them as one static table of rows. Each handler
 * refuses first while following, then reads its parameters, so a bad request shows no dialog and
 * takes no preview. Export and preview await a file dialog; they and restore then run a job
 * through runtime::blocking_job and unwrap its result into a BridgeOutcome. Restore takes its
 * folder out of the shell's preview store before its job is made, while discard calls that store
 * directly and waits for no job.
 */
#include "app/native/backup/backup_requests.h"

#include <utility>

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/backup/backup_jobs.h"
#include "app/native/backup/backup_params.h"
#include "app/native/backup/previews/preview_store.h"
#include "app/native/files/pick_file_dialog.h"
#include "json/json.h"
#include "remote/remote_link.h"

namespace varnell_app::native::backup {

namespace core = varnell_core;
namespace json = core::json;
namespace runtime = varnell_app::lib::runtime;
using core::bridge::BridgeOutcome;
using core::bridge::Gate;
using core::bridge::Marks;
using core::bridge::Pool;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;

namespace {

using JobAnswer = core::Result<json::Value>;

// The extension stands both in the filter and in the suggested name, so the two must change
// together.
json::Value dialog_options(bool save) {
  json::Value options = json::Value::object();
  options["filterName"] = "Varnell backup";
  options["ext"] = "gt7backup";
  if (save) options["defaultName"] = "Varnell.gt7backup";
  return options;
}

BridgeOutcome outcome_of(JobAnswer answer) {
  if (!answer) return BridgeOutcome::failure(std::move(answer).error());
  return BridgeOutcome::answer(std::move(answer).value());
}

// The job's own answer, or the runtime's text when it ended without one ("blocking job
// failed: " and what it threw, "blocking job cancelled").
BridgeOutcome job_outcome(core::Result<JobAnswer> ran) {
  if (!ran) return BridgeOutcome::failure(std::move(ran).error());
  return outcome_of(std::move(ran).value());
}

// The jobs are made inside each coroutine and handed straight to the pool: g++ 12 destroys a
// lambda twice when it is passed by value into a coroutine's parameter.
runtime::Task<BridgeOutcome> export_request(runtime::Runtime& rt,
                                            varnell_app::lib::state::Shell& shell,
                                            ExportParams read) {
  auto chosen = co_await files::pick_file_dialog(rt, shell, dialog_options(true), true);
  if (!chosen) {
    json::Value unsaved = json::Value::object();
    unsaved["saved"] = false;
    co_return BridgeOutcome::answer(std::move(unsaved));
  }
  // The lambda owns the path and the flag, so the job needs nothing from this frame; shell is only
  // referenced and has to outlive the job.
  auto job = [&shell, destination = std::move(*chosen), recordings = read.includeRecordings] {
    return backup_export_job(shell, destination, recordings);
  };
  co_return job_outcome(co_await runtime::blocking_job<JobAnswer>(rt, std::move(job)));
}

runtime::Task<BridgeOutcome> preview_request(runtime::Runtime& rt,
                                             varnell_app::lib::state::Shell& shell) {
  auto chosen = co_await files::pick_file_dialog(rt, shell, dialog_options(false), false);
  if (!chosen) co_return BridgeOutcome::answer(nullptr);
  auto job = [&shell, file = std::move(*chosen)] { return backup_preview_job(shell, file); };
  co_return job_outcome(co_await runtime::blocking_job<JobAnswer>(rt, std::move(job)));
}

// The folder has one owner at each step: this by-value parameter, then the lambda, then the job.
// If the lambda is destroyed before it runs, the folder is removed with it.
runtime::Task<BridgeOutcome> restore_request(runtime::Runtime& rt,
                                             varnell_app::lib::state::Shell& shell,
                                             previews::StagingFolder folder, Options options) {
  // Without mutable the captured folder would be const and could not be moved out. The job is good
  // for one run only: a second call would pass a folder that owns nothing.
  auto job = [&shell, staged = std::move(folder), options]() mutable {
    return backup_restore_job(shell, std::move(staged), options.settings, options.dashboards);
  };
  co_return job_outcome(co_await runtime::blocking_job<JobAnswer>(rt, std::move(job)));
}

BridgeOutcome discard_request(varnell_app::lib::state::Shell& shell, const json::Value& params) {
  const auto read = read_token_params(params);
  if (!read) return BridgeOutcome::failure(read.error());
  // An unknown or expired token is no error to the store, so discarding the same token twice
  // answers null both times.
  auto discarded = previews::discard_backup_preview(shell.backup_previews, read->token);
  if (!discarded) return BridgeOutcome::failure(std::move(discarded).error());
  return BridgeOutcome::answer(nullptr);
}

// The rows' common start: the following refusal before anything is read (the router refuses
// first; a direct call still cannot reach the data).
bool following(const NativeCall& call) { return call.shell.remote->following.load(); }

runtime::Task<BridgeOutcome> backup_export(const NativeCall& call) {
  if (following(call)) co_return BridgeOutcome::failure(std::string(kFollowingRefusal));
  auto read = read_export_params(call.params);
  if (!read) co_return BridgeOutcome::failure(std::move(read).error());
  co_return co_await export_request(call.runtime, call.shell, *read);
}

runtime::Task<BridgeOutcome> backup_preview(const NativeCall& call) {
  if (following(call)) co_return BridgeOutcome::failure(std::string(kFollowingRefusal));
  if (auto read = read_empty_params(call.params); !read)
    co_return BridgeOutcome::failure(std::move(read).error());
  co_return co_await preview_request(call.runtime, call.shell);
}

runtime::Task<BridgeOutcome> backup_restore(const NativeCall& call) {
  if (following(call)) co_return BridgeOutcome::failure(std::string(kFollowingRefusal));
  auto read = read_backup_params(call.params);
  if (!read) co_return BridgeOutcome::failure(std::move(read).error());
  // This ends the preview for good: whether the restore then succeeds or fails, the same token
  // finds nothing and the file has to be previewed again. Reading the parameters first keeps a
  // malformed request from using up the token.
  auto folder = previews::take_backup_preview(call.shell.backup_previews, read->token);
  if (!folder) co_return BridgeOutcome::failure(std::move(folder).error());
  co_return co_await restore_request(call.runtime, call.shell, std::move(folder).value(),
                                     read->options);
}

BridgeOutcome backup_discard(const NativeCall& call) {
  if (following(call)) return BridgeOutcome::failure(std::string(kFollowingRefusal));
  return discard_request(call.shell, call.params);
}

// Each is a data operation of its own (or ends one's preview): it closes the app-data gate
// itself, and never while following.
constexpr Marks kBackup{.pool = Pool::Blocking, .gate = Gate::Exclusive, .while_following = false};

// A handler that returns a Task goes in .task, one that answers at once in .sync. backup_discard
// leaves .pool at its default, having no pool job, but keeps the exclusive gate.
constexpr NativeRow kBackupRows[] = {
    {.name = "backup_export", .marks = kBackup, .task = backup_export},
    {.name = "backup_preview", .marks = kBackup, .task = backup_preview},
    {.name = "backup_restore", .marks = kBackup, .task = backup_restore},
    {.name = "backup_discard",
     .marks = {.gate = Gate::Exclusive, .while_following = false},
     .sync = backup_discard},
};

}  // namespace

// The span points at an array with static storage, so it stays valid for the whole program.
std::span<const NativeRow> backup_requests() { return kBackupRows; }

}  // namespace varnell_app::native::backup
