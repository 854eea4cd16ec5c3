/*
 * Runs one blocking GET on its own curl handle and relays the body to the caller's sink. A
 * Transfer on the stack of https_get is passed to both curl callbacks as their user pointer, and
 * either callback can set its stopped flag and abort. After the transfer that flag is looked at
 * first, then libcurl's result, then the HTTP status.
 */
#include "app/updater/backend/https_get.h"

#include "app/curl/curl_library.h"

namespace varnell_app::updater::backend {

using varnell_core::fail;

namespace {

struct Transfer {
  const varnell_app::curl::Functions* api = nullptr;
  CURL* curl = nullptr;
  const ChunkSink* sink = nullptr;
  const Ticker* ticker = nullptr;
  bool stopped = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  curl_off_t length = -1;
  t.api->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const std::optional<std::uint64_t> total =
      length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt;
  // The sink runs first, so it has seen the chunk even when the ticker then stops the transfer. An
  // empty ticker is skipped, as calling an empty std::function throws.
  if (!(*t.sink)(std::string_view(data, bytes), total) || (*t.ticker && !(*t.ticker)())) {
    t.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (*t.ticker && !(*t.ticker)()) {
    t.stopped = true;
    return 1;
  }
  return 0;
}

}  // namespace

varnell_core::Result<HttpsAnswer> https_get(const HttpsGet& request, const ChunkSink& sink,
                                            const Ticker& ticker) {
  const varnell_app::curl::EasyHandle handle;
  if (!handle.curl) return fail("the HTTP client could not be started");
  const varnell_app::curl::Functions& c = *handle.api;
  Transfer transfer{handle.api, handle.curl, &sink, &ticker};
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.curl;
  c.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  c.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  c.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) c.easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not go well with other threads.
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
  c.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // libcurl calls the progress callback only with this at 0; otherwise the ticker would not run
  // while no data arrives.
  c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  c.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode result = c.easy_perform(curl);
  // Tested before the result, because an abort from either callback also makes easy_perform return
  // an error code.
  if (transfer.stopped) return HttpsAnswer{0, true};
  if (result != CURLE_OK) {
    return fail(error_text[0] != '\0' ? std::string(error_text)
                                      : std::string(c.easy_strerror(result)));
  }
  // An HTTP error such as 404 gets here too, since curl counts it as a completed transfer; the
  // caller has to judge the status.
  long status = 0;
  c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return HttpsAnswer{status, false};
}

}  // namespace varnell_app::updater::backend
