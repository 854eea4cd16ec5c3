#pragma once

// Keys and signatures made by Debian's `minisign` (keys without a password, -W), for the
// updater's tests: what ours must accept is what the real tool writes.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "codec/base64.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace varnell_test {

inline std::string base64_of(const std::string& text) {
  return varnell_core::codec::base64_encode(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// One key pair in its own folder.
class MinisignKeyPair {
 public:
  MinisignKeyPair() {
    const auto made = run_command({"/usr/bin/minisign", "-G", "-W", "-p",
                                   (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
    if (made.exit_code != 0) throw std::runtime_error("minisign -G failed: " + made.err);
  }
  // The public key as the updater settings hold it: the key file in Base64 (152 characters).
  std::string public_key() const { return base64_of(read_file(dir_ / "key.pub")); }
  // The ".minisig" text of `bytes` with that trusted comment; `legacy` signs the file itself
  // ("Ed") instead of its BLAKE2b-512 ("ED").
  std::string sign(const std::string& bytes, const std::string& trusted_comment,
                   bool legacy = false) const {
    const auto file = dir_ / "package";
    write_file(file, bytes);
    std::vector<std::string> argv = {"/usr/bin/minisign",
                                     "-S",
                                     "-s",
                                     (dir_ / "key.sec").string(),
                                     "-m",
                                     file.string(),
                                     "-t",
                                     trusted_comment,
                                     "-x",
                                     (dir_ / "package.minisig").string()};
    if (legacy) argv.insert(argv.begin() + 2, "-l");
    const auto signed_ = run_command(argv);
    if (signed_.exit_code != 0) throw std::runtime_error("minisign -S failed: " + signed_.err);
    return read_file(dir_ / "package.minisig");
  }
  // The release's `signature` field: the ".minisig" text in Base64.
  std::string signature(const std::string& bytes, const std::string& version) const {
    return base64_of(sign(bytes, "timestamp:1766000000\tversion:" + version));
  }

 private:
  TempDir dir_;
};

// The key pair a test program signs with: making one runs the tool, so it is made once.
inline const MinisignKeyPair& shared_key_pair() {
  static const MinisignKeyPair pair;
  return pair;
}

}  // namespace varnell_test
