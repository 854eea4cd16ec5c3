#pragma once

// The driver's checks of an engineer's first message, in their order: the first that fails
// gives the reject reason.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"

namespace varnell_core::remote::wire {

// At most this many engineers follow one driver at a time.
inline constexpr std::size_t kMaxEngineers = 4;
// The engineer's display name is kept to this many characters (Unicode scalar values).
inline constexpr std::size_t kMaxEngineerName = 40;

struct HelloVerdict {
  std::optional<RejectReason> reject;  // nothing: admit
  std::string name;                    // the engineer's display name, when admitted
};

// BadCode: the message is no Hello, its payload no JSON object, its `secret` missing, no
// string, no base32 or not exactly the 16 bytes of `secret` (compared in constant time).
// Version: its `registry` missing, no string, or not byte for byte `registry`. Full:
// `admitted` engineers are kMaxEngineers or more. The hello's `appVersion` is not looked at.
// The name is the hello's `name` when it is a string (empty included), else "Engineer", cut
// to its first 40 characters.
HelloVerdict check_engineer_hello(const LinkMessage& first, const ShareSecret& secret,
                                  std::string_view registry, std::size_t admitted);

}  // namespace varnell_core::remote::wire
