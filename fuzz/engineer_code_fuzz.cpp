// Any text through the engineer code's reader, and the same bytes as a bare endpoint ticket.
// A parsed code re-encodes to a code that parses to the same secret and address and that
// encodes to the same text again; a code of the prefix, lower-case base32 and nothing else is
// read back to its own text when its entries were written in order. A ticket read is written
// back in order and reads to the same address; its relays pass the relay check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "remote/wire/endpoint_ticket.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/relay_url.h"

namespace {

namespace wire = varnell_core::remote::wire;

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto code = wire::parse_engineer_code(text);
  if (code) {
    const std::string written = wire::make_engineer_code(code->secret, code->address);
    const auto again = wire::parse_engineer_code(written);
    require(again.ok() && *again == *code);
    require(wire::make_engineer_code(again->secret, again->address) == written);
  } else {
    require(code.error() == "invalid code" ||
            code.error() == "this is not a Varnell engineer code");
  }

  const auto ticket = wire::read_endpoint_ticket(std::span(data, size));
  if (ticket) {
    for (const std::string& relay : ticket->relays) require(wire::is_relay_url(relay));
    const auto bytes = wire::write_endpoint_ticket(*ticket);
    const auto reread = wire::read_endpoint_ticket(bytes);
    require(reread.ok() && *reread == *ticket);
    require(wire::write_endpoint_ticket(*reread) == bytes);
  }
  return 0;
}
