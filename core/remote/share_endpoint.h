#pragma once

// The driver's share endpoint: bound with a fresh identity for every sharing session, its
// secret and engineer code, the loop that takes engineers in under 8 permits, and its close.
// The secret and the code live in memory only and never reach a log line.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "async/semaphore.h"
#include "base/result.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"

namespace varnell_core::async {
class Runtime;
}  // namespace varnell_core::async

namespace varnell_core::remote {

struct RemoteLink;

// Incoming connections handled at once per share; a further attempt is refused at once.
inline constexpr std::size_t kConnectionPermits = 8;
// With relays on, the bind waits this long from its success for the endpoint to come online.
// No relay servers are run, so nothing comes online and the wait always runs out.
inline constexpr std::chrono::milliseconds kOnlineWait{6'000};

struct ShareBindOptions {
  std::string bind_address = "0.0.0.0";  // 127.0.0.1 in tools and tests
  bool relay_enabled = true;
  std::chrono::milliseconds online_wait = kOnlineWait;
};

struct ShareEndpoint {
  std::string code;  // the engineer code: never logged
  std::shared_ptr<quic::Endpoint> endpoint;
  wire::ShareSecret secret{};
};

// A version-4 UUID's 16 bytes from the system's generator, or an error when it has none.
Result<wire::ShareSecret> make_share_secret();

// Binds, waits (relays on) and makes the secret and the code; "cannot open the connection: "
// and the reason when the endpoint cannot be bound. Blocks the calling thread throughout.
Result<ShareEndpoint> bind_share_endpoint(async::Runtime& runtime, const ShareBindOptions& options);
// As the program binds: on 0.0.0.0, on the link's runtime, relays as the link says.
Result<ShareEndpoint> bind_share_endpoint(RemoteLink& link);

// What an admitted attempt is handed to, on a thread of its own, with the permit it holds
// until it returns. Until sharing's engineer sessions exist this is injected.
using IncomingHandler = std::function<void(quic::Incoming incoming, async::Permit permit)>;

// The accept loop on its own thread: each attempt takes a permit without waiting or is
// refused at once; it ends when the endpoint closes. Destroying it waits for that end and then
// for every handler still running (an attempt's connection holds timers of the endpoint's
// runtime, which its owner frees next): close the endpoint first, which ends the handlers'
// waits on the network. Destroyed from a handler, it waits for the other handlers only.
class AcceptLoop {
 public:
  AcceptLoop(std::shared_ptr<quic::Endpoint> endpoint,
             std::shared_ptr<async::CountingSemaphore> permits, IncomingHandler handler);
  ~AcceptLoop();
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;

  // The handlers' count, shared with each handler's thread.
  struct Handlers;

 private:
  std::shared_ptr<Handlers> handlers_;
  std::thread thread_;
};

std::unique_ptr<AcceptLoop> accept_engineers(std::shared_ptr<quic::Endpoint> endpoint,
                                             std::shared_ptr<async::CountingSemaphore> permits,
                                             IncomingHandler handler);

// Closes a share endpoint no longer wanted, on the runtime's blocking pool.
void close_share_endpoint(async::Runtime& runtime, std::shared_ptr<quic::Endpoint> endpoint);

}  // namespace varnell_core::remote
