// The end of driver-side sharing, and the delayed close of its endpoint.
#include <boost/asio/steady_timer.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "log/log.h"
#include "remote/remote_async_private.h"
#include "remote/remote_link.h"

namespace varnell_core::remote {

void remote_share_stop(RemoteLink& link) {
  std::optional<SharingSession> session;
  {
    std::lock_guard lock(link.mode_mutex);
    if (auto* attempt = link.mode.get_if<ConnectAttempt>()) {
      if (!attempt->share_start) return;  // an engineer's connect is remote_disconnect's
      // The start still binding sees its flag and answers "cancelled"; nothing is emitted.
      attempt->cancel_flag->store(true);
      link.mode = LinkOff{};
      return;
    }
    auto* sharing = link.mode.get_if<SharingSession>();
    if (!sharing) return;
    session.emplace(std::move(*sharing));
    link.mode = LinkOff{};
  }
  {
    std::vector<EngineerEntry> leaving;
    std::lock_guard lock(session->engineers->mutex);
    leaving.swap(session->engineers->entries);
    for (EngineerEntry& entry : leaving) {
      if (entry.connection) entry.connection->close(kCloseSharingStopped, kSharingStoppedReason);
    }
    // The entries go here: their queues close and each engineer's sender ends.
  }
  // A moment for the closes to leave before the endpoint goes.
  close_endpoint_later(link, std::move(session->endpoint), kShareEndpointCloseDelay);
  log::info(kLogTarget, "sharing stopped");
  session.reset();
  emit_remote_status(link, RemoteStatus{});
}

void close_endpoint_later(RemoteLink& link, std::shared_ptr<PeerEndpoint> endpoint,
                          std::chrono::milliseconds delay) {
  if (!endpoint) return;
  async::Runtime& runtime = remote_runtime(link);
  auto timer = std::make_shared<boost::asio::steady_timer>(runtime.context(), delay);
  // The handler runs only while the link's runtime, and so the link, lives; dropped unrun
  // with it.
  timer->async_wait([timer, &link, endpoint = std::move(endpoint)](const auto& /*error*/) {
    close_endpoint_in_background(link, endpoint);
  });
}

}  // namespace varnell_core::remote
