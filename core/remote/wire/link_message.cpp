/*
 * Frames a kind byte and payload into one buffer, and moves such buffers over streams that may
 * give or take just part of what is asked. Reading happens in two pieces, the length and then the
 * body (kind byte plus payload), both through read_exact, whose fault texts count the bytes of the
 * piece that broke off. Encoding and writing are separate steps: the writer sends bytes that are
 * already framed and does not look into them. Nothing is kept between calls, so after a fault the
 * stream may stand in the middle of a message.
 */
#include "remote/wire/link_message.h"

#include <algorithm>
#include <stdexcept>

namespace varnell_core::remote::wire {
namespace {

// The body's buffer starts at this and doubles as bytes arrive, up to the announced length.
constexpr std::size_t kFirstBodyChunk = 64 * 1024;

// Fills `out` from the stream. `before` is what was already read of the same piece, for the
// early-finish count.
Status<> read_exact(LinkReceiveStream& stream, std::span<std::uint8_t> out, std::size_t before) {
  std::size_t have = 0;
  while (have < out.size()) {
    auto got = stream.read_some(out.subspan(have));
    if (!got) return fail(stream_fault_text(got.error(), before + have));
    // A stream that claims to have read nothing, or more than it was given, is one that ended.
    if (*got == 0 || *got > out.size() - have)
      return fail(stream_fault_text({StreamEnd::ConnectionLost, 0}, before + have));
    have += *got;
  }
  return ok_status();
}

}  // namespace

std::vector<std::uint8_t> encode_link_message(std::uint8_t kind,
                                              std::span<const std::uint8_t> payload) {
  if (payload.size() >= 0xFFFF'FFFFull) throw std::length_error("link message payload too large");
  // The check above keeps this + 1 within 32 bits. The kind byte is counted: a 3-byte payload
  // gives 4, sent as 00 00 00 04.
  const auto length = static_cast<std::uint32_t>(payload.size() + 1);
  std::vector<std::uint8_t> out;
  out.reserve(5 + payload.size());
  out.push_back(static_cast<std::uint8_t>(length >> 24));
  out.push_back(static_cast<std::uint8_t>(length >> 16));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(kind);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<std::uint8_t> encode_link_message(LinkKind kind,
                                              std::span<const std::uint8_t> payload) {
  return encode_link_message(static_cast<std::uint8_t>(kind), payload);
}

Result<LinkMessage> read_link_message(LinkReceiveStream& stream, std::uint64_t limit) {
  std::uint8_t header[4];
  VARNELL_TRY(read_exact(stream, header, 0));
  const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
  if (length == 0 || length > limit) return fail("bad message");

  LinkMessage message;
  VARNELL_TRY(read_exact(stream, std::span(&message.kind, 1), 0));
  // Cannot wrap, because a length of 0 was refused above. A length of 1 is a kind byte alone: the
  // loop is skipped and the payload stays empty.
  const std::size_t size = length - 1;
  std::size_t have = 0;
  while (have < size) {
    // For a payload of 200,000 bytes the sizes are 65,536, 131,072 and 200,000, and each step is
    // filled before the next is allocated.
    message.payload.resize(std::min(size, std::max(kFirstBodyChunk, have * 2)));
    // The + 1 counts the kind byte, which belongs to the same piece.
    VARNELL_TRY(read_exact(stream, std::span(message.payload).subspan(have), have + 1));
    have = message.payload.size();
  }
  return message;
}

Status<> write_link_message(LinkSendStream& stream, std::span<const std::uint8_t> framed) {
  std::size_t sent = 0;
  while (sent < framed.size()) {
    auto took = stream.write_some(framed.subspan(sent));
    if (!took) return fail(stream_fault_text(took.error(), sent));
    // A count of 0 would loop forever, and one above the remainder would push `sent` past the end
    // of the buffer.
    if (*took == 0 || *took > framed.size() - sent)
      return fail(stream_fault_text({StreamEnd::ConnectionLost, 0}, sent));
    sent += *took;
  }
  return ok_status();
}

}  // namespace varnell_core::remote::wire
