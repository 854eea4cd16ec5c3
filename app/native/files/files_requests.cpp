/*
 * Answers the requests that open, save, read and write files, as coroutines that wait for a dialog
 * or for a job on the blocking pool. Access runs through shell.file_access: the dialog requests
 * record the chosen path there, and read_text_file and write_text_file test a path against it
 * before they start a job. The coroutines touch file_access themselves, while the jobs own copies
 * of the paths and bytes they need. A dialog that yields no path gives an ordinary answer, not a
 * failure.
 */
#include "app/native/files/files_requests.h"

#include <utility>

#include "app/lib/requests/native_row.h"
#include "app/lib/state/shell.h"
#include "app/native/files/file_io.h"
#include "app/native/files/import_recording.h"
#include "app/native/files/pick_file_dialog.h"
#include "app/native/params/params.h"
#include "codec/base64.h"
#include "codec/utf8.h"
#include "json/json.h"
#include "platform/path_within.h"
#include "util/atomic_file.h"

namespace varnell_app::native::files {

namespace json = varnell_core::json;
using varnell_app::native::params::param_str;
namespace runtime = varnell_app::lib::runtime;
using varnell_app::lib::requests::NativeCall;
using varnell_app::lib::requests::NativeRow;
using varnell_app::lib::state::Shell;
using varnell_core::bridge::BridgeOutcome;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Pool;

namespace {

// Answered when file_access does not allow the path; no job has been started by then.
constexpr std::string_view kAccessDenied = "file access denied";
constexpr std::string_view kNotText = "not a text file";
constexpr std::string_view kInvalidData = "invalid file data";

// Runs `job` (answering a Result<T>) on the blocking pool: its value, its error, or the
// runtime's text when the job itself failed.
template <class T, class F>
runtime::Task<varnell_core::Result<T>> on_pool(runtime::Runtime& rt, F job) {
  // Two results are nested here: the outer one tells whether the job itself went through, the
  // inner one is the job's own answer, passed on with its error unchanged.
  auto ran = co_await runtime::blocking_job<varnell_core::Result<T>>(rt, std::move(job));
  if (!ran) co_return varnell_core::fail(std::move(ran).error());
  co_return std::move(ran).value();
}

// A chosen file written whole: in place where the user's own file lives, through the
// replacing write when it lies inside the data directory.
varnell_core::Status<> write_chosen(const std::filesystem::path& data_dir, const std::string& text,
                                    std::string bytes) {
  auto file = location_of(text);
  if (!file) return varnell_core::fail(std::move(file).error());
  // A bare name such as notes.txt has an empty parent, so the current folder is tested in its
  // place.
  const auto parent =
      file->parent_path().empty() ? std::filesystem::path(".") : file->parent_path();
  // The folder is tested and not the file, which may not exist yet.
  if (varnell_core::platform::path_within(parent, data_dir))
    return varnell_core::util::write_file_atomic(*file, bytes, 0);
  return write_file_bytes(*file, bytes);
}

runtime::Task<BridgeOutcome> pick_open_path(runtime::Runtime& rt, Shell& shell,
                                            const json::Value& params) {
  auto chosen = co_await pick_file_dialog(rt, shell, params, false);
  if (!chosen) co_return BridgeOutcome::answer(nullptr);
  // Has to come before the path is moved into the answer. The record is what lets a later
  // read_text_file name this path.
  shell.file_access.record_readable_path(*chosen);
  co_return BridgeOutcome::answer(std::move(*chosen));
}

runtime::Task<BridgeOutcome> open_recording(runtime::Runtime& rt, Shell& shell) {
  // The filter is fixed here, which is why this request takes no params.
  const json::Value options =
      json::Value::object({{"filterName", "Varnell recording"}, {"ext", "gt7rec"}});
  auto chosen = co_await pick_file_dialog(rt, shell, options, false);
  if (!chosen) co_return BridgeOutcome::answer(nullptr);
  auto source = location_of(*chosen);
  if (!source) {
    // A location the dialog reported as an address: recorded as it is, nothing copied.
    shell.file_access.record_readable_path(*chosen);
    co_return BridgeOutcome::answer(std::move(*chosen));
  }
  // The job owns copies of both paths, as it runs on the pool while this coroutine is suspended.
  auto job = [source = *source, folder = shell.data_dir / "recordings" / "imported"] {
    return import_recording(source, folder);
  };
  auto copied = co_await on_pool<std::string>(rt, std::move(job));
  if (!copied) co_return BridgeOutcome::failure(std::move(copied).error());
  // The answer is the path of the imported copy, not the path the user chose.
  co_return BridgeOutcome::answer(std::move(copied).value());
}

runtime::Task<BridgeOutcome> save_text_file(runtime::Runtime& rt, Shell& shell,
                                            const json::Value& params) {
  std::string bytes;
  // When both are sent, base64 wins over content. A base64 that is not a text is passed over and
  // content is used.
  if (params.is_object() && params.contains("base64") && params.at("base64").is_string()) {
    auto decoded = varnell_core::codec::base64_decode(params.at("base64").get<std::string_view>());
    // Data that does not decode ends the request before a dialog is opened.
    if (!decoded) co_return BridgeOutcome::failure(std::string(kInvalidData));
    bytes.assign(decoded->begin(), decoded->end());
  } else {
    bytes = param_str(params, "content");
  }
  auto chosen = co_await pick_file_dialog(rt, shell, params, true);
  // Without a chosen path nothing is written, and the window learns it from saved being false.
  if (!chosen) co_return BridgeOutcome::answer(json::Value::object({{"saved", false}}));
  // Recorded before the write, so the path stays recorded as writable even when this write fails.
  shell.file_access.record_writable_path(*chosen);
  // The lambda is mutable so that the captured bytes can be moved into write_chosen; a const
  // capture would be copied.
  auto job = [dir = shell.data_dir, path = *chosen, bytes = std::move(bytes)]() mutable {
    return write_chosen(dir, path, std::move(bytes));
  };
  auto written = co_await on_pool<varnell_core::Unit>(rt, std::move(job));
  if (!written) co_return BridgeOutcome::failure(std::move(written).error());
  co_return BridgeOutcome::answer(json::Value::object({{"saved", true}}));
}

runtime::Task<BridgeOutcome> read_text_file(runtime::Runtime& rt, Shell& shell,
                                            const json::Value& params) {
  std::string path = param_str(params, "path");
  if (!shell.file_access.is_readable_path(path))
    co_return BridgeOutcome::failure(std::string(kAccessDenied));
  auto job = [path = std::move(path)]() -> varnell_core::Result<std::string> {
    auto file = location_of(path);
    if (!file) return varnell_core::fail(std::move(file).error());
    auto bytes = read_file_limited(*file, kMaxTextFileBytes);
    // The text goes into a JSON answer, which has to be UTF-8, so other bytes are refused here. A
    // failed read skips this test and keeps its own error.
    if (bytes && !varnell_core::codec::is_valid_utf8(*bytes))
      return varnell_core::fail(std::string(kNotText));
    return bytes;
  };
  auto text = co_await on_pool<std::string>(rt, std::move(job));
  if (!text) co_return BridgeOutcome::failure(std::move(text).error());
  co_return BridgeOutcome::answer(std::move(text).value());
}

runtime::Task<BridgeOutcome> write_text_file(runtime::Runtime& rt, Shell& shell,
                                             const json::Value& params) {
  std::string path = param_str(params, "path");
  // Asks for the writable record, which save_text_file makes; pick_open_path makes only a readable
  // one.
  if (!shell.file_access.is_writable_path(path))
    co_return BridgeOutcome::failure(std::string(kAccessDenied));
  auto job = [dir = shell.data_dir, path = std::move(path),
              bytes = param_str(params, "content")]() mutable {
    return write_chosen(dir, path, std::move(bytes));
  };
  auto written = co_await on_pool<varnell_core::Unit>(rt, std::move(job));
  if (!written) co_return BridgeOutcome::failure(std::move(written).error());
  co_return BridgeOutcome::answer(nullptr);
}

// The call is held by reference while the task is suspended, so whoever starts a row must keep the
// call and its params alive until the task ends. The same holds for the four wrappers below.
runtime::Task<BridgeOutcome> pick_open_path_row(const NativeCall& call) {
  co_return co_await pick_open_path(call.runtime, call.shell, call.params);
}
runtime::Task<BridgeOutcome> open_recording_row(const NativeCall& call) {
  co_return co_await open_recording(call.runtime, call.shell);
}
runtime::Task<BridgeOutcome> save_text_file_row(const NativeCall& call) {
  co_return co_await save_text_file(call.runtime, call.shell, call.params);
}
runtime::Task<BridgeOutcome> read_text_file_row(const NativeCall& call) {
  co_return co_await read_text_file(call.runtime, call.shell, call.params);
}
runtime::Task<BridgeOutcome> write_text_file_row(const NativeCall& call) {
  co_return co_await write_text_file(call.runtime, call.shell, call.params);
}

// Each waits for a dialog or a file on the blocking pool, suspended.
constexpr Marks kFile{.pool = Pool::Blocking};

// The rows fill task and not sync, because each function is a coroutine that may suspend.
constexpr NativeRow kFileRows[] = {
    {.name = "pick_open_path", .marks = kFile, .task = pick_open_path_row},
    {.name = "open_recording", .marks = kFile, .task = open_recording_row},
    {.name = "save_text_file", .marks = kFile, .task = save_text_file_row},
    {.name = "read_text_file", .marks = kFile, .task = read_text_file_row},
    {.name = "write_text_file", .marks = kFile, .task = write_text_file_row},
};

}  // namespace

std::span<const NativeRow> files_requests() { return kFileRows; }

}  // namespace varnell_app::native::files
