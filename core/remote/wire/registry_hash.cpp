/*
 * Folds a list of channel ids into one 64-bit FNV-1a hash and prints it as fixed-width hex. The
 * running hash is passed from id to id, so both the ids and their order shape the result. The two
 * public functions run the same steps and must stay alike, or equal lists would give different
 * texts.
 */
#include "remote/wire/registry_hash.h"

#include <cstdint>

#include "normalized/channel_catalogue.h"

namespace varnell_core::remote::wire {
namespace {

constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t add_bytes(std::uint64_t hash, std::string_view bytes) {
  // The cast stops a negative char from being sign-extended into the upper bits; the product wraps
  // modulo 2^64.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  return hash;
}

std::string hex16(std::uint64_t hash) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit backwards, which keeps leading zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return out;
}

}  // namespace

std::string registry_hash_of(std::span<const std::string_view> ids) {
  std::uint64_t hash = kOffsetBasis;
  // The line feed marks where an id ends: without it "ab", "c" and "a", "bc" would hash alike.
  for (const std::string_view id : ids) hash = add_bytes(add_bytes(hash, id), "\n");
  return hex16(hash);
}

std::string registry_hash() {
  std::uint64_t hash = kOffsetBasis;
  for (const normalized::ChannelDef& def : normalized::channel_catalogue())
    hash = add_bytes(add_bytes(hash, def.id), "\n");
  return hex16(hash);
}

}  // namespace varnell_core::remote::wire
