#pragma once

// The release channel's answer, a document of our own: HTTP 204 means no release; HTTP 200
// carries {"version","notes","url","signature"} (at most 1 MiB, `notes` may be null or
// absent). Outside input: read strictly, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::updater::backend {

inline constexpr std::size_t kMaxReleaseBytes = std::size_t{1} << 20;

struct Release {
  std::string version;  // as the channel wrote it
  std::optional<std::string> notes;
  std::string url;        // the installer's address
  std::string signature;  // Base64 of the ".minisig" text
};

// None for 204. Fails with "update server answered HTTP N" for any status but 200 and 204,
// "release document exceeds 1 MiB", or "invalid release document: " and the JSON kit's
// positioned text.
varnell_core::Result<std::optional<Release>> read_release(long http_status, std::string_view body);

// The rule of the beta channel, after both versions parse (else the parser's text): the
// offered version has major 0 and neither pre-release nor build metadata, the current one
// major 0, the offered one ranks strictly above it, and `url` equals byte for byte
// "https://" + maker_host + "/api/downloads/v" + offered + "/Varnell_" + offered + "_" +
// artifact. Otherwise "Invalid beta update version or download URL".
varnell_core::Status<> beta_download_url(std::string_view offered, std::string_view current,
                                         std::string_view url, std::string_view maker_host,
                                         std::string_view artifact);

inline constexpr std::string_view kInvalidBetaRelease =
    "Invalid beta update version or download URL";

// The installer's file name: what follows the last "/" of its address.
std::string installer_file_name(std::string_view url);

}  // namespace varnell_app::updater::backend
