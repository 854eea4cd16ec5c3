#include "remote/share_endpoint.h"

#include <sodium.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "async/runtime.h"
#include "log/log.h"
#include "remote/remote_async_private.h"
#include "remote/remote_link.h"

namespace varnell_core::remote {

Result<wire::ShareSecret> make_share_secret() {
  if (sodium_init() < 0) return fail("the system's random generator is not available");
  wire::ShareSecret secret{};
  randombytes_buf(secret.data(), secret.size());
  secret[6] = static_cast<std::uint8_t>(0x40 | (secret[6] & 0x0F));
  secret[8] = static_cast<std::uint8_t>(0x80 | (secret[8] & 0x3F));
  return secret;
}

Result<ShareEndpoint> bind_share_endpoint(async::Runtime& runtime,
                                          const ShareBindOptions& options) {
  quic::EndpointOptions endpoint_options;
  endpoint_options.bind_address = options.bind_address;
  endpoint_options.server = true;
  auto bound = quic::Endpoint::bind(runtime, std::move(endpoint_options));
  if (!bound) return fail("cannot open the connection: " + bound.error());
  const auto bound_at = std::chrono::steady_clock::now();
  if (options.relay_enabled) {
    // The wait for a relay connection, which never comes: no relay servers are run. Kept so
    // a share start takes as long as the program's setting says.
    std::this_thread::sleep_until(bound_at + options.online_wait);
  }
  auto secret = make_share_secret();
  if (!secret) {
    (*bound)->close();
    return fail(secret.error());
  }
  ShareEndpoint share;
  share.endpoint = *bound;
  share.secret = *secret;
  share.code = wire::make_engineer_code(share.secret, share.endpoint->current_address());
  return share;
}

Result<ShareEndpoint> bind_share_endpoint(RemoteLink& link) {
  return bind_share_endpoint(remote_runtime(link),
                             ShareBindOptions{.relay_enabled = link.relay_enabled});
}

struct AcceptLoop::Handlers {
  std::mutex mu;
  std::condition_variable cv;
  int running = 0;
};

namespace {

// The loop whose handler the calling thread runs, if any: its end must not wait for itself.
thread_local const AcceptLoop::Handlers* running_handler_of = nullptr;

// One admitted attempt on a thread of its own, counted in `handlers` until the handler and
// everything it was given (the attempt, its connection, the permit) are let go.
void run_handler(std::shared_ptr<AcceptLoop::Handlers> handlers, IncomingHandler handler,
                 quic::Incoming incoming, async::Permit permit) {
  running_handler_of = handlers.get();
  try {
    handler(std::move(incoming), std::move(permit));
  } catch (const std::exception& error) {
    log::warn(kLogTarget, std::string("an engineer's connection failed: ") + error.what());
  } catch (...) {
    log::warn(kLogTarget, "an engineer's connection failed");
  }
  handler = nullptr;
  running_handler_of = nullptr;
  std::lock_guard lock(handlers->mu);
  --handlers->running;
  handlers->cv.notify_all();
}

}  // namespace

AcceptLoop::AcceptLoop(std::shared_ptr<quic::Endpoint> endpoint,
                       std::shared_ptr<async::CountingSemaphore> permits, IncomingHandler handler)
    : handlers_(std::make_shared<Handlers>()) {
  thread_ = std::thread([endpoint = std::move(endpoint), permits = std::move(permits),
                         handler = std::move(handler), handlers = handlers_] {
    for (;;) {
      // A long wait, not a limit: a closed endpoint ends it at once.
      auto incoming = endpoint->accept(std::chrono::hours(24));
      if (!incoming) {
        if (endpoint->closed()) return;
        continue;
      }
      auto permit = permits->try_acquire();
      if (!permit) {
        incoming->refuse();
        continue;
      }
      {
        // Counted before the thread starts, so the loop's end never misses one.
        std::lock_guard lock(handlers->mu);
        ++handlers->running;
      }
      try {
        std::thread(run_handler, handlers, handler, std::move(*incoming), std::move(*permit))
            .detach();
      } catch (const std::system_error&) {
        // No thread for it: the attempt and its permit go back as they are dropped here.
        std::lock_guard lock(handlers->mu);
        --handlers->running;
      }
    }
  });
}

AcceptLoop::~AcceptLoop() {
  if (thread_.joinable()) thread_.join();
  const int own = running_handler_of == handlers_.get() ? 1 : 0;
  std::unique_lock lock(handlers_->mu);
  handlers_->cv.wait(lock, [&] { return handlers_->running <= own; });
}

std::unique_ptr<AcceptLoop> accept_engineers(std::shared_ptr<quic::Endpoint> endpoint,
                                             std::shared_ptr<async::CountingSemaphore> permits,
                                             IncomingHandler handler) {
  return std::make_unique<AcceptLoop>(std::move(endpoint), std::move(permits), std::move(handler));
}

void close_share_endpoint(async::Runtime& runtime, std::shared_ptr<quic::Endpoint> endpoint) {
  auto shared = std::make_shared<std::shared_ptr<quic::Endpoint>>(endpoint);
  if (!runtime.spawn_blocking([shared] { (*shared)->close(); })) endpoint->close();
}

}  // namespace varnell_core::remote
