#pragma once

// The values the code and hello tests share: the counting secret 00 01 .. 0f and the
// Ed25519 base point (58 then 31 x 66) as an endpoint id.

#include <cstddef>
#include <cstdint>

#include "remote/wire/engineer_code.h"

namespace wire_test {

inline varnell_core::remote::wire::ShareSecret counting_secret() {
  varnell_core::remote::wire::ShareSecret secret;
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i);
  return secret;
}

inline varnell_core::remote::wire::EndpointId base_point() {
  varnell_core::remote::wire::EndpointId id;
  id.fill(0x66);
  id[0] = 0x58;
  return id;
}

}  // namespace wire_test
