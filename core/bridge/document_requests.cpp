#include "bridge/document_requests.h"

#include <optional>
#include <string>

#include "bridge/params.h"
#include "bridge/request.h"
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

// The settings' text as a JSON string (its newest valid copy when damaged), or null.
Result<json::Value> load_app_settings_request(const Request& request) {
  return text_or_null(documents::load_app_settings(request.data_dir));
}

// `json`: null; "document is too large"; the reader's message for invalid JSON; the
// operating system's text of a failed write.
Result<json::Value> save_app_settings_request(const Request& request) {
  const std::string_view json = text_param_view(request.params, "json");
  VARNELL_TRY(check_document_size(json));
  return null_or_error(documents::save_app_settings(request.data_dir, json));
}

// The request's game's dashboard text as a JSON string (or its newest valid copy), or null.
Result<json::Value> load_document_request(const Request& request) {
  return text_or_null(documents::load_document(request.data_dir, request.game));
}

// `json`: as save_app_settings, invalid JSON as "refusing to save invalid JSON: " + message.
Result<json::Value> save_document_request(const Request& request) {
  const std::string_view json = text_param_view(request.params, "json");
  VARNELL_TRY(check_document_size(json));
  return null_or_error(documents::save_document(request.data_dir, request.game, json));
}

constexpr Method kDocumentMethods[] = {
    {"load_app_settings", load_app_settings_request, {.overlay = Overlay::Forwarded}},
    {"save_app_settings",
     save_app_settings_request,
     {.overlay = Overlay::WithoutEffect, .synced = Synced::Settings}},
    {"load_document", load_document_request, kOverlayAndEngineer},
    {"save_document",
     save_document_request,
     {.overlay = Overlay::WithoutEffect, .from_engineer = true, .synced = Synced::Document}},
};

}  // namespace

std::span<const Method> document_methods() { return kDocumentMethods; }

}  // namespace varnell_core::bridge
