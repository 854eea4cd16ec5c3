#pragma once

// Only the sources that make transfers include this, and they name libcurl's types and
// options themselves.
#include <curl/curl.h>

namespace varnell_app::curl {

// The libcurl calls the program makes.
struct Functions {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
};

// libcurl, loaded and globally initialised at the first call (any thread); null, and the
// reason logged once, when the library cannot be loaded.
const Functions* functions();

// One transfer's handle for its scope; `curl` is null when none could be made.
struct EasyHandle {
  EasyHandle();
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;

  const Functions* api;
  CURL* curl;
};

}  // namespace varnell_app::curl
