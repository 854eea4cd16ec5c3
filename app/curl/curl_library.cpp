#include "app/curl/curl_library.h"

#include <optional>
#include <string>

#include "log/log.h"
#include "platform/shared_library.h"

namespace varnell_app::curl {
namespace {

// libcurl's stable ABI; loading it maps some twenty libraries of its own (TLS, HTTP/2,
// Kerberos, LDAP...), which a program that never downloads should not pay on every start.
constexpr const char* kSoname = "libcurl.so.4";

std::optional<Functions> load() {
  auto library = varnell_core::platform::SharedLibrary::open(kSoname);
  if (!library) {
    varnell_core::log::warn("varnell_app::curl", "no HTTP client: " + library.error());
    return std::nullopt;
  }
  Functions f{};
  decltype(&::curl_global_init) global_init = nullptr;
  if (!library->resolve("curl_easy_init", f.easy_init) ||
      !library->resolve("curl_easy_cleanup", f.easy_cleanup) ||
      !library->resolve("curl_easy_setopt", f.easy_setopt) ||
      !library->resolve("curl_easy_perform", f.easy_perform) ||
      !library->resolve("curl_easy_getinfo", f.easy_getinfo) ||
      !library->resolve("curl_easy_strerror", f.easy_strerror) ||
      !library->resolve("curl_global_init", global_init)) {
    varnell_core::log::warn("varnell_app::curl",
                            std::string("no HTTP client: ") + kSoname + " lacks a function");
    return std::nullopt;
  }
  // Once for the process, before any handle: libcurl's global set-up is not thread-safe.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    varnell_core::log::warn("varnell_app::curl", "no HTTP client: libcurl did not initialise");
    return std::nullopt;
  }
  return f;
}

}  // namespace

const Functions* functions() {
  static const std::optional<Functions> kLoaded = load();
  return kLoaded ? &*kLoaded : nullptr;
}

EasyHandle::EasyHandle() : api(functions()), curl(api != nullptr ? api->easy_init() : nullptr) {}

EasyHandle::~EasyHandle() {
  if (curl != nullptr) api->easy_cleanup(curl);
}

}  // namespace varnell_app::curl
