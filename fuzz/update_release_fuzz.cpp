// The updater's readers of outside input over one input split at its first four NUL bytes: a
// release document, a ".minisig" text, a minisign public key file, a version and the package
// (the rest). The document goes through the release reader, its version and URL through the
// SemVer parser and the beta channel's rule against the given version; the signature text
// and the key (as the settings and the document hold them, in Base64) through the minisign
// readers and the check of the package. Every refusal must be a text, and a signature that
// verifies must refuse the package with one byte changed or one more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/updater/backend/minisign.h"
#include "app/updater/backend/release.h"
#include "app/updater/backend/semver.h"
#include "codec/base64.h"

namespace backend = varnell_app::updater::backend;

namespace {

std::vector<std::string_view> split(std::string_view text, std::size_t parts) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  out.push_back(text);
  while (out.size() < parts) out.emplace_back();
  return out;
}

std::string base64(std::string_view text) {
  return varnell_core::codec::base64_encode(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

template <class R>
void require_text(const R& result) {
  if (!result && result.error().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = split(std::string_view(reinterpret_cast<const char*>(data), size), 5);
  const std::string_view document = parts[0], minisig = parts[1], key_file = parts[2],
                         version = parts[3], package = parts[4];

  const auto release = backend::read_release(200, document);
  require_text(release);
  const auto current = backend::parse_semver(version);
  require_text(current);
  if (release && *release) {
    const backend::Release& r = **release;
    const auto offered = backend::parse_semver(r.version);
    require_text(offered);
    if (offered && current) {
      // Precedence is a strict order: never both below and above.
      if (backend::compare_semver(*offered, *current) < 0 &&
          backend::compare_semver(*current, *offered) < 0)
        std::abort();
    }
    require_text(
        backend::beta_download_url(r.version, version, r.url, "varnell.example", "x64-setup.exe"));
    require_text(backend::read_minisign_signature(r.signature));
  }

  const auto signature = backend::read_minisign_signature(base64(minisig));
  require_text(signature);
  const auto key = backend::read_minisign_key(base64(key_file));
  require_text(key);
  if (!signature || !key) return 0;
  const std::vector<std::uint8_t> bytes(package.begin(), package.end());
  const auto verified = backend::verify_minisign(*key, *signature, bytes, version);
  require_text(verified);
  if (verified) {
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    if (backend::verify_minisign(*key, *signature, longer, version)) std::abort();
    if (!bytes.empty()) {
      std::vector<std::uint8_t> changed = bytes;
      changed[changed.size() / 2] ^= 1;
      if (backend::verify_minisign(*key, *signature, changed, version)) std::abort();
    }
  }
  return 0;
}
