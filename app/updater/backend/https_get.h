#pragma once

// One HTTPS GET through libcurl: https only, redirects too (at most 10); certificate and host
// checks always on; a whole-transfer time limit; the body handed over chunk by chunk with
// the length the server announced. Blocks the calling thread (the updater's apply task or
// check); no state between calls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::updater::backend {

struct HttpsGet {
  std::string url;
  std::string ca_file;  // a CA certificate to trust instead of the system's; empty: the system's
  std::chrono::seconds timeout{10};
};

// One chunk of the final response's body and its announced length (none when the server
// sent none); false stops the transfer.
using ChunkSink = std::function<bool(std::string_view chunk, std::optional<std::uint64_t> total)>;
// Called about once a second and after each chunk while the transfer runs; false stops it.
using Ticker = std::function<bool()>;

struct HttpsAnswer {
  long status = 0;
  bool stopped = false;  // a sink or the ticker stopped it; their owner knows why
};

// The final status, or libcurl's text ("SSL certificate problem: …", "Protocol \"http\" not
// supported or disabled in libcurl", "Operation timed out after …").
varnell_core::Result<HttpsAnswer> https_get(const HttpsGet& request, const ChunkSink& sink,
                                            const Ticker& ticker = {});

}  // namespace varnell_app::updater::backend
