#pragma once

// The framing of every message on a link stream, both directions: a big-endian unsigned
// 32-bit length (the kind byte plus the payload, never 0), the kind byte, the payload. No
// padding, no checksum, no terminator.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::wire {

enum class LinkKind : std::uint8_t {
  Hello = 1,      // engineer to driver, JSON: the first message of a connection
  Accept = 2,     // driver to engineer, JSON: the hello passed every check
  Reject = 3,     // driver to engineer, JSON: the hello failed one; the driver then closes
  Event = 4,      // driver to engineer: one event text as the windows get it
  Telemetry = 5,  // driver to engineer: a telemetry message (telemetry_codec.h)
  Request = 6,    // engineer to driver, JSON
  Reply = 7,      // driver to engineer, JSON: one per request, matched by its id
};

// The limits of the length field (kind byte included) a reader is given: the hello and its
// answer, read before the peer is admitted, then everything after.
inline constexpr std::uint64_t kHandshakeLimit = 4096;
inline constexpr std::uint64_t kAdmittedLimit = 41'943'040;  // 40 MiB

struct LinkMessage {
  std::uint8_t kind = 0;  // a LinkKind value, or whatever byte the peer sent
  std::vector<std::uint8_t> payload;
};

// The framed bytes: 5 + payload size. A payload must leave the length within 32 bits (it
// is always far smaller: the readers refuse anything above 40 MiB); a larger one throws
// std::length_error.
std::vector<std::uint8_t> encode_link_message(std::uint8_t kind,
                                              std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> encode_link_message(LinkKind kind, std::span<const std::uint8_t> payload);

// One whole message. A length field of 0 or above `limit` is "bad message" before anything
// more is read; otherwise exactly that many bytes are read. The body's buffer grows with the
// bytes that arrive, so an announced length costs no memory the peer has not sent. A stream
// that ends, resets or loses its connection first gives its text (stream_fault_text); nothing
// is retried.
Result<LinkMessage> read_link_message(LinkReceiveStream& stream, std::uint64_t limit);

// Writes every byte of `framed`, going on after partial writes; an empty buffer succeeds at
// once. A fault gives its text.
Status<> write_link_message(LinkSendStream& stream, std::span<const std::uint8_t> framed);

}  // namespace varnell_core::remote::wire
