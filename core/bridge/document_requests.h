#pragma once

// Document requests: the settings and the dashboard of the request's game, stored as the
// web interface sent them (documents/document_store.h) and answered as JSON strings of
// that text. A save's `json` passes the entry's size guard first; `origin` is ignored.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// The settings' text as a JSON string (its newest valid copy when damaged), or null.
Result<json::Value> load_app_settings_request(const Request& request);
// `json`: null; "document is too large"; the reader's message for invalid JSON; the
// operating system's text of a failed write.
Result<json::Value> save_app_settings_request(const Request& request);
// The request's game's dashboard text as a JSON string (or its newest valid copy), or null.
Result<json::Value> load_document_request(const Request& request);
// `json`: as save_app_settings, invalid JSON as "refusing to save invalid JSON: " + message.
Result<json::Value> save_document_request(const Request& request);

inline constexpr Method kDocumentMethods[] = {
    {"load_app_settings", load_app_settings_request},
    {"save_app_settings", save_app_settings_request},
    {"load_document", load_document_request},
    {"save_document", save_document_request},
};

}  // namespace varnell_core::bridge
