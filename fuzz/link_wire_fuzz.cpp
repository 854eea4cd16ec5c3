// Any bytes as the receiving half of a link stream. Input: a control byte (bit 0: the
// admitted limit of 40 MiB, else the hello's 4,096; bits 1-3: the stream hands out at most
// 2^k bytes a read), then the stream's bytes. Messages are read until the first error, each
// through the reader of its kind. A message read is the bytes it took, framed again, written
// back whole through a sink of the same chunk size, and never above the limit; the readers of
// the JSON kinds give what their writers write back, and the hello check's name is at most
// 40 characters of an admitted hello.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/wire/hello_check.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/memory_stream.h"
#include "remote/wire/registry_hash.h"
#include "remote/wire/telemetry_codec.h"
#include "util/unicode.h"

namespace {

namespace wire = varnell_core::remote::wire;

void require(bool holds) {
  if (!holds) std::abort();
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void check_payload(const wire::LinkMessage& message, wire::TelemetryDecoder& decoder) {
  switch (static_cast<wire::LinkKind>(message.kind)) {
    case wire::LinkKind::Hello: {
      const auto hello = wire::read_engineer_hello(message.payload);
      if (hello && hello->name && hello->registry && hello->secret) {
        const std::string again =
            wire::write_engineer_hello({*hello->name, *hello->registry, *hello->secret});
        const auto reread = wire::read_engineer_hello(bytes_of(again));
        require(reread && reread->name == hello->name && reread->secret == hello->secret);
      }
      wire::ShareSecret secret{};
      const auto verdict = wire::check_engineer_hello(message, secret, wire::registry_hash(), 0);
      require(verdict.reject || varnell_core::util::decode_utf8(verdict.name).size() <= 40);
      break;
    }
    case wire::LinkKind::Accept: {
      const std::string driver = wire::read_accept_driver(message.payload);
      require(wire::read_accept_driver(bytes_of(wire::write_hello_accept(driver))) == driver);
      break;
    }
    case wire::LinkKind::Reject: wire::read_reject_reason(message.payload); break;
    case wire::LinkKind::Event: break;
    case wire::LinkKind::Telemetry: wire::decode_telemetry_frame(decoder, message.payload); break;
    case wire::LinkKind::Request: {
      const auto request = wire::read_engineer_request(message.payload);
      if (request.id.is_number_unsigned()) {
        const std::string again = wire::write_engineer_request(request.id.get<std::uint64_t>(),
                                                               request.method, request.params);
        const auto reread = wire::read_engineer_request(bytes_of(again));
        require(reread.id == request.id && reread.method == request.method &&
                reread.params == request.params);
      }
      break;
    }
    case wire::LinkKind::Reply: {
      const auto reply = wire::read_engineer_reply(message.payload);
      const auto reread = wire::read_engineer_reply(
          bytes_of(wire::write_engineer_reply(varnell_core::json::Value(reply.id), reply.outcome)));
      require(reread.id == reply.id && reread.outcome.ok() == reply.outcome.ok());
      require(reply.outcome ? *reread.outcome == *reply.outcome
                            : reread.outcome.error() == reply.outcome.error());
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t limit = data[0] & 1 ? wire::kAdmittedLimit : wire::kHandshakeLimit;
  const std::size_t chunk = std::size_t{1} << ((data[0] >> 1) & 7);
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  wire::MemoryReceiveStream stream(bytes, {wire::StreamEnd::Finished, 0}, chunk);
  wire::TelemetryDecoder decoder;
  for (;;) {
    const std::size_t start = stream.position();
    auto message = wire::read_link_message(stream, limit);
    if (!message) break;
    require(message->payload.size() + 1 <= limit);
    const auto framed = wire::encode_link_message(message->kind, message->payload);
    require(framed.size() == stream.position() - start);
    require(std::equal(framed.begin(), framed.end(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start)));
    wire::MemorySendStream sink(chunk);
    require(wire::write_link_message(sink, framed).ok() && sink.written() == framed);
    check_payload(*message, decoder);
  }
  return 0;
}
