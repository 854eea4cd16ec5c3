#pragma once

// The parameters of the four backup requests, read from the request's value tree: an object
// by its keys (in byte order, each known field's value checked as it comes, an unknown key
// refused, the absent required fields after all keys) or an array of the fields in order;
// any other kind is refused. Errors are the JSON kit's texts ("missing field `token`",
// "invalid type: null, expected struct EmptyParams", ...). Pure; any thread.

#include <string>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::native::backup {

// The restore options; an absent one is false.
struct Options {
  bool settings = false;
  bool dashboards = false;
  bool operator==(const Options&) const = default;
};

struct ExportParams {  // backup_export
  bool includeRecordings = false;
  bool operator==(const ExportParams&) const = default;
};

struct EmptyParams {  // backup_preview: {} or []
  bool operator==(const EmptyParams&) const = default;
};

struct RestoreParams {  // backup_restore
  std::string token;
  Options options;
  bool operator==(const RestoreParams&) const = default;
};

struct TokenParams {  // backup_discard
  std::string token;
  bool operator==(const TokenParams&) const = default;
};

varnell_core::Result<ExportParams> read_export_params(const varnell_core::json::Value& params);
varnell_core::Result<EmptyParams> read_empty_params(const varnell_core::json::Value& params);
varnell_core::Result<TokenParams> read_token_params(const varnell_core::json::Value& params);
// `options` is read by the reader of Options.
varnell_core::Result<RestoreParams> read_backup_params(const varnell_core::json::Value& params);

// Each record's object form, which its reader reads back equal.
varnell_core::json::Value backup_params_json(const ExportParams& params);
varnell_core::json::Value backup_params_json(const EmptyParams& params);
varnell_core::json::Value backup_params_json(const TokenParams& params);
varnell_core::json::Value backup_params_json(const RestoreParams& params);

}  // namespace varnell_app::native::backup
