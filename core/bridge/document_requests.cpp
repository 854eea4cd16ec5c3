#include "bridge/document_requests.h"

#include <optional>
#include <string>

#include "bridge/params.h"
#include "documents/document_store.h"
#include "json/json.h"

namespace varnell_core::bridge {

namespace {

json::Value text_or_null(std::optional<std::string> text) {
  if (!text) return nullptr;
  return json::Value(std::move(*text));
}

Result<json::Value> null_or_error(Status<> done) {
  VARNELL_TRY(done);
  return json::Value(nullptr);
}

}  // namespace

Result<json::Value> load_app_settings_request(const Request& request) {
  return text_or_null(documents::load_app_settings(request.data_dir));
}

Result<json::Value> save_app_settings_request(const Request& request) {
  const std::string_view json = text_param_view(request.params, "json");
  VARNELL_TRY(check_document_size(json));
  return null_or_error(documents::save_app_settings(request.data_dir, json));
}

Result<json::Value> load_document_request(const Request& request) {
  return text_or_null(documents::load_document(request.data_dir, request.game));
}

Result<json::Value> save_document_request(const Request& request) {
  const std::string_view json = text_param_view(request.params, "json");
  VARNELL_TRY(check_document_size(json));
  return null_or_error(documents::save_document(request.data_dir, request.game, json));
}

}  // namespace varnell_core::bridge
