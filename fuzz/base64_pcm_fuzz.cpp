// The pcm text of `max_audio`: base64 decoded with only the first 256,000 bytes kept. The
// bounded decode must agree with the plain one (same error, or its first bytes), and the
// samples must be the kept bytes' 16-bit pairs in -1..1.
#include <cstdint>
#include <string_view>

#include "app/ears/max_handlers.h"
#include "codec/base64.h"

namespace codec = varnell_core::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a small bound, so that both sides of it are explored quickly.
  const std::size_t keep = data[0] == 0xFF ? varnell_app::ears::kMaxPcmBytes : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto plain = codec::base64_decode(text);
  const auto bounded = codec::base64_decode(text, keep);
  if (plain.ok() != bounded.ok()) __builtin_trap();
  if (!plain) {
    if (plain.error() != bounded.error()) __builtin_trap();
    return 0;
  }
  if (bounded->size() != std::min(keep, plain->size())) __builtin_trap();
  for (std::size_t i = 0; i < bounded->size(); ++i)
    if ((*bounded)[i] != (*plain)[i]) __builtin_trap();
  if (codec::base64_encode(*plain) != text) __builtin_trap();  // strict: one text per bytes
  const auto samples = varnell_app::ears::pcm_samples(*bounded);
  if (samples.size() != bounded->size() / 2) __builtin_trap();
  for (const float s : samples)
    if (!(s >= -1.0f && s < 1.0f)) __builtin_trap();
  return 0;
}
