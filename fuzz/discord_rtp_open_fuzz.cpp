// Any datagram through open_rtp in both voice modes. The first byte steers: bit 0 clear, the
// rest is a received datagram, opened under a fixed key (a refusal is one of open_rtp's four
// texts; an opened packet restates its clear header and counter). Bit 0 set, the rest is a
// plain RTP packet: it is sealed, one byte chosen by the input may be flipped, and the result
// must open to the same packet when nothing was flipped and be refused when something was.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "discord/voice/crypto/rtp_crypto.h"

namespace crypto = varnell_discord::voice::crypto;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr crypto::VoiceKey kKey = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

bool is_refusal(const std::string& error) {
  return error == crypto::kNotRtp || error == crypto::kTooShort || error == crypto::kCounterSpent ||
         error == crypto::kNotAuthentic;
}

void open_received(crypto::VoiceMode mode, std::span<const std::uint8_t> datagram) {
  const auto opened = crypto::open_rtp(mode, kKey, datagram);
  if (!opened) {
    check(is_refusal(opened.error()));
    return;
  }
  check(opened->packet.size() + crypto::kTagBytes + crypto::kCounterBytes == datagram.size());
  check(std::equal(opened->packet.begin(),
                   opened->packet.begin() + static_cast<std::ptrdiff_t>(opened->clear_header_size),
                   datagram.begin()));
}

void seal_and_open(crypto::VoiceMode mode, std::span<const std::uint8_t> plain,
                   std::uint32_t counter, std::size_t flip_at) {
  const auto sealed = crypto::seal_rtp(mode, kKey, plain, counter);
  if (!sealed) {
    check(sealed.error() == crypto::kNotRtp || sealed.error() == crypto::kTooShort ||
          sealed.error() == crypto::kCounterSpent);
    return;
  }
  std::vector<std::uint8_t> received = *sealed;
  const bool flipped = flip_at < received.size();
  if (flipped) received[flip_at] ^= 0x01;
  const auto opened = crypto::open_rtp(mode, kKey, received);
  if (flipped) {
    check(!opened);
    check(is_refusal(opened.error()));
    return;
  }
  check(opened.ok());
  check(std::equal(opened->packet.begin(), opened->packet.end(), plain.begin(), plain.end()));
  check(opened->counter == counter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  for (const auto mode : {crypto::VoiceMode::Aes256Gcm, crypto::VoiceMode::XChaCha20Poly1305}) {
    if (!(data[0] & 1)) {
      open_received(mode, rest);
      continue;
    }
    // Bytes 1-4 the counter, 5-6 where to flip (past the end: no flip), the rest the packet.
    if (rest.size() < 6) return 0;
    const std::uint32_t counter = (std::uint32_t{rest[0]} << 24) | (std::uint32_t{rest[1]} << 16) |
                                  (std::uint32_t{rest[2]} << 8) | std::uint32_t{rest[3]};
    const std::size_t flip_at = (std::size_t{rest[4]} << 8) | rest[5];
    seal_and_open(mode, rest.subspan(6), counter, flip_at);
  }
  return 0;
}
