#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) fed in pieces, its digest as 64 lower-case hexadecimal digits.
namespace varnell_core::codec {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  // The digest of everything fed so far; the object then starts over empty.
  std::string finish_hex();

 private:
  void* context_;  // OpenSSL's EVP_MD_CTX, kept out of this header
};

std::string sha256_hex(std::string_view bytes);

}  // namespace varnell_core::codec
