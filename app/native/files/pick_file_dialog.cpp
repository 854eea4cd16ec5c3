/*
 * Turns a request's params into dialog settings and runs the dialog away from the request's
 * worker. Reading the settings cannot refuse a request: a missing, mistyped or unsuitable member
 * falls back to its default. The coroutine then gives the settings to a blocking job and passes on
 * the job's answer.
 */
#include "app/native/files/pick_file_dialog.h"

#include <algorithm>
#include <utility>

#include "json/json.h"

namespace varnell_app::native::files {

namespace json = varnell_core::json;
namespace state = varnell_app::lib::state;

namespace {

std::optional<std::string> text_member(const json::Value& object, std::string_view key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_string())
    return std::nullopt;
  return object.at(key).get<std::string>();
}

bool plain_extension(const std::string& ext) {
  const auto alnum = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  return !ext.empty() && ext.size() <= 12 && std::all_of(ext.begin(), ext.end(), alnum);
}

}  // namespace

state::DialogRequest read_dialog_options(const json::Value& options, bool save) {
  state::DialogRequest request;
  request.save = save;
  request.filter_name = text_member(options, "filterName").value_or("File");
  auto ext = text_member(options, "ext");
  // The whole text must pass, so "gt7rec" is kept, while ".json" (it has a dot) and a text of 13
  // letters both become "json".
  request.ext = ext && plain_extension(*ext) ? std::move(*ext) : std::string("json");
  if (save) {
    auto name = text_member(options, "defaultName");
    if (name && !name->empty()) request.default_name = std::move(name);
  }
  return request;
}

varnell_app::lib::runtime::Task<std::optional<std::string>> pick_file_dialog(
    varnell_app::lib::runtime::Runtime& runtime, state::Shell& shell, const json::Value& options,
    bool save) {
  if (!shell.dialogs) co_return std::nullopt;
  // The job keeps its own copies of the dialogs handle and the finished request, so nothing in it
  // refers to `options` or `shell` while it runs on the pool.
  auto job = [dialogs = shell.dialogs, request = read_dialog_options(options, save)] {
    return dialogs->choose(request);
  };
  auto chosen = co_await varnell_app::lib::runtime::blocking_job<std::optional<std::string>>(
      runtime, std::move(job));
  // A dialog whose job failed counts as cancelled.
  if (!chosen) co_return std::nullopt;
  co_return std::move(chosen).value();
}

}  // namespace varnell_app::native::files
