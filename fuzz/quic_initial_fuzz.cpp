// Any datagram to a bound server endpoint, through its connection-id table and the path of an
// attempt to connect. Only a datagram that is a valid Initial becomes an attempt; the attempts
// waiting stay within their bound; an attempt accepted from fuzzed bytes ends without a
// connection left alive, and nothing crashes or reads past the datagram.
#include <ngtcp2/ngtcp2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "async/runtime.h"
#include "remote/quic/quic_endpoint.h"

namespace {

namespace quic = varnell_core::remote::quic;

void require(bool holds) {
  if (!holds) std::abort();
}

struct Server {
  std::unique_ptr<varnell_core::async::Runtime> runtime =
      varnell_core::async::Runtime::start({.thread_name = "fuzz-quic"}).value();
  std::shared_ptr<quic::Endpoint> endpoint = [this] {
    quic::EndpointOptions options;
    options.server = true;
    return quic::Endpoint::bind(*runtime, std::move(options)).value();
  }();
};

// Answers (a refusal, a close) go to the discard port on loopback.
constexpr std::uint16_t kFromPort = 9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server* server = new Server();  // one endpoint for the whole run, never torn down
  auto& endpoint = *server->endpoint;
  const std::span<const std::uint8_t> datagram(data, size);
  const std::size_t before = endpoint.pending_attempts();
  endpoint.feed_datagram(datagram, kFromPort);
  const std::size_t after = endpoint.pending_attempts();
  require(after <= 16);
  if (after > before) {
    ngtcp2_pkt_hd hd{};
    require(ngtcp2_accept(&hd, data, size) == 0);
  }
  // Half the attempts are accepted (the handshake over fuzzed bytes), half refused.
  while (auto incoming = endpoint.accept(std::chrono::milliseconds(0))) {
    if (size % 2 == 0) {
      auto accepted = incoming->accept(std::chrono::milliseconds(0));
      require(!accepted.ok());
    } else {
      incoming->refuse();
    }
  }
  require(endpoint.live_connections() == 0);
  return 0;
}
