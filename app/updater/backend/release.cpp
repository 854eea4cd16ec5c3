/*
 * Turns the update server's reply into a Release and applies the beta channel's address rule.
 * read_release judges the status first, then the size, then the JSON. beta_download_url does not
 * take the offered address apart; it builds the one address it accepts and compares whole strings.
 */
#include "app/updater/backend/release.h"

#include <array>

#include "app/updater/backend/semver.h"
#include "json/json.h"

namespace varnell_app::updater::backend {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

constexpr std::array<std::string_view, 4> kKeys = {"version", "notes", "url", "signature"};

Release read_release_node(const json::Node& node) {
  const json::Fields f(node, kKeys, "struct Release");
  Release r;
  r.version = f.require("version", json::as_string);
  r.notes = f.optional("notes", json::as_string);
  r.url = f.require("url", json::as_string);
  r.signature = f.require("signature", json::as_string);
  return r;
}

}  // namespace

varnell_core::Result<std::optional<Release>> read_release(long http_status, std::string_view body) {
  // This is success with an empty optional, so a caller has to test the inner value as well as the
  // Result.
  if (http_status == 204) return std::optional<Release>();
  if (http_status != 200) return fail("update server answered HTTP " + std::to_string(http_status));
  if (body.size() > kMaxReleaseBytes) return fail("release document exceeds 1 MiB");
  auto release = json::read_text(body, read_release_node);
  if (!release) return fail("invalid release document: " + json::json_error_text(release.error()));
  return std::optional<Release>(std::move(*release));
}

varnell_core::Status<> beta_download_url(std::string_view offered, std::string_view current,
                                         std::string_view url, std::string_view maker_host,
                                         std::string_view artifact) {
  VARNELL_ASSIGN_OR_RETURN(const SemVer next, parse_semver(offered));
  VARNELL_ASSIGN_OR_RETURN(const SemVer now, parse_semver(current));
  // With current 0.9.1, offered 0.9.2 fits; 0.9.1 fails for not ranking higher, and 0.10.0-rc.1
  // fails for its pre-release part.
  const bool versions_fit = next.major == 0 && next.pre.empty() && next.build.empty() &&
                            now.major == 0 && compare_semver(next, now) > 0;
  std::string expected = "https://";
  // `offered` goes in unescaped. parse_semver has already limited it to digits, letters, dots,
  // hyphens and a plus, so it cannot add a slash to the path.
  expected.append(maker_host).append("/api/downloads/v").append(offered);
  expected.append("/Varnell_").append(offered).append("_").append(artifact);
  if (!versions_fit || url != expected) return fail(std::string(kInvalidBetaRelease));
  return varnell_core::ok_status();
}

// An address ending in "/" gives an empty name, which UpdateBackend::install refuses.
std::string installer_file_name(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace varnell_app::updater::backend
