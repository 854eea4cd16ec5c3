// The link's runtime and the small services on it: the endpoint's background close and the
// engineer side's request writer.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "log/log.h"
#include "remote/remote_async_private.h"
#include "remote/remote_link.h"
#include "remote/wire/link_message.h"

namespace varnell_core::remote {

namespace {

// Two workers for every link task; four blocking threads for engineers' requests and
// graceful closes, with a bounded queue, so requests cannot grow the pool without bound.
async::RuntimeOptions remote_runtime_options() {
  return {.thread_name = "gt7-remote", .workers = 2, .blocking_threads = 4, .blocking_queue = 1024};
}

}  // namespace

async::Runtime& remote_runtime(RemoteLink& link) {
  std::call_once(link.runtime_once, [&link] {
    auto built = async::Runtime::start(remote_runtime_options());
    if (!built) {
      const std::string text = "remote runtime: " + built.error();
      log::error(kLogTarget, text);
      std::fprintf(stderr, "%s\n", text.c_str());
      std::abort();
    }
    link.runtime = std::move(*built);
  });
  return *link.runtime;
}

void close_endpoint_in_background(RemoteLink& link, std::shared_ptr<PeerEndpoint> endpoint) {
  if (!endpoint) return;
  async::Runtime& runtime = remote_runtime(link);
  // The close waits for the endpoint's shutdown: a blocking job, or when the pool's queue is
  // full a task of its own, so the endpoint is closed either way.
  std::function<void()> close = [endpoint = std::move(endpoint)]() mutable {
    endpoint->close();
    endpoint.reset();
  };
  if (!runtime.spawn_blocking(close)) boost::asio::post(runtime.context(), std::move(close));
}

async::Task<void> request_writer(async::QueueReceiver<LinkBuffer> queue,
                                 std::shared_ptr<wire::LinkSendStream> stream) {
  for (;;) {
    std::optional<LinkBuffer> buffer = co_await async::receive(queue);
    if (!buffer) break;                                      // closed and empty
    if (!wire::write_link_message(*stream, *buffer)) break;  // the reading side notices
  }
  queue.close();  // what is still queued is dropped with it; later sends fail
  stream->finish();
  stream.reset();
}

void spawn_request_writer(RemoteLink& link, async::QueueReceiver<LinkBuffer> queue,
                          std::shared_ptr<wire::LinkSendStream> stream) {
  async::spawn(remote_runtime(link), request_writer(std::move(queue), std::move(stream)),
               std::string(kLogTarget));
}

}  // namespace varnell_core::remote
