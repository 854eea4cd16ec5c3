#pragma once

// The engineer code a driver hands out: "gt7eng" and the lower-case base32 text of
//
//   u8 version (1) | the 16-byte share secret | the driver endpoint's ticket (endpoint_ticket.h)
//
// The code carries no checksum; whoever holds it can follow the driver, so it is never
// logged.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "remote/wire/endpoint_ticket.h"

namespace varnell_core::remote::wire {

inline constexpr std::string_view kEngineerCodePrefix = "gt7eng";
inline constexpr std::uint8_t kEngineerCodeVersion = 1;

using ShareSecret = std::array<std::uint8_t, 16>;

struct EngineerCode {
  ShareSecret secret{};
  EndpointAddress address;
  friend bool operator==(const EngineerCode&, const EngineerCode&) = default;
};

// The code of these bytes: "gt7eng" and 6 + ceil(8 (17 + ticket) / 5) characters in all.
// Cannot fail.
std::string make_engineer_code(const ShareSecret& secret, const EndpointAddress& address);

// The pasted text read back: every Unicode white-space character removed wherever it stands
// and ASCII letters lower-cased (codes split over lines, spaced in groups or typed in upper
// case read the same); then "this is not a Varnell engineer code" without the prefix, and
// "invalid code" for bad base32, a version other than 1, 17 bytes or fewer, or a ticket
// read_endpoint_ticket refuses.
Result<EngineerCode> parse_engineer_code(std::string_view text);

// The share secret's text in a hello: 26 lower-case base32 characters.
std::string secret_text(std::span<const std::uint8_t> secret);

// A hello's secret text decoded (white space at both ends trimmed, either case), or
// "invalid code". Its length is not checked here.
Result<std::vector<std::uint8_t>> decode_share_secret(std::string_view text);

// Whether `given` is exactly the 16 bytes of `secret`, compared in constant time.
bool secret_matches(std::span<const std::uint8_t> given, const ShareSecret& secret);

}  // namespace varnell_core::remote::wire
