#include "remote/share/share_start.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "log/log.h"
#include "remote/remote_link.h"
#include "util/unicode.h"

namespace varnell_core::remote::share {

namespace {

// A share's endpoint as the link's sharing session holds it, with the accept loop that lives
// as long as it: closing it closes the QUIC endpoint and then waits for the loop to end.
class ShareEndpointHandle final : public PeerEndpoint {
 public:
  explicit ShareEndpointHandle(std::shared_ptr<quic::Endpoint> endpoint)
      : endpoint_(std::move(endpoint)) {}
  ~ShareEndpointHandle() override { close(); }

  void start_accepting(std::shared_ptr<const AdmissionContext> context) {
    auto loop = accept_engineers(
        endpoint_, async::CountingSemaphore::create(kConnectionPermits),
        [context = std::move(context)](quic::Incoming incoming, async::Permit permit) {
          accept_engineer_connection(context, std::move(incoming), std::move(permit));
        });
    std::lock_guard lock(mutex_);
    loop_ = std::move(loop);
  }

  void close() override {
    if (!endpoint_->closed()) endpoint_->close();
    std::unique_ptr<AcceptLoop> loop;
    {
      std::lock_guard lock(mutex_);
      loop.swap(loop_);
    }
    loop.reset();  // ends with the endpoint
  }

 private:
  std::shared_ptr<quic::Endpoint> endpoint_;
  std::mutex mutex_;  // guards loop_
  std::unique_ptr<AcceptLoop> loop_;
};

// Whether the mode is still the attempt of this flag.
bool own_attempt(RemoteLink& link, const std::shared_ptr<std::atomic<bool>>& flag) {
  auto* attempt = link.mode.get_if<ConnectAttempt>();
  return attempt != nullptr && attempt->cancel_flag == flag;
}

void give_up_attempt(RemoteLink& link, const std::shared_ptr<std::atomic<bool>>& flag) {
  std::lock_guard lock(link.mode_mutex);
  if (own_attempt(link, flag)) link.mode = LinkOff{};
}

}  // namespace

Result<std::string> remote_share_start(const std::shared_ptr<RemoteLink>& link,
                                       std::string_view name, ShareServices services) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(link->mode_mutex);
    if (auto* sharing = link->mode.get_if<SharingSession>()) return sharing->code;
    if (!link->mode.holds<LinkOff>()) return fail("busy");
    link->mode = ConnectAttempt{.cancel_flag = flag, .share_start = true};
  }
  const std::string driver_name = util::cut_chars(name, kMaxDriverName);

  auto bound = bind_share_endpoint(remote_runtime(*link),
                                   ShareBindOptions{.bind_address = link->share_bind_address,
                                                    .relay_enabled = link->relay_enabled,
                                                    .online_wait = services.online_wait});
  if (!bound) {
    give_up_attempt(*link, flag);
    return fail(bound.error());
  }
  auto endpoint = std::make_shared<ShareEndpointHandle>(bound->endpoint);
  if (flag->load()) {
    close_endpoint_in_background(*link, std::move(endpoint));
    give_up_attempt(*link, flag);
    return fail("cancelled");
  }

  SharingSession session;
  session.code = bound->code;
  session.endpoint = endpoint;
  auto context = std::make_shared<AdmissionContext>();
  context->link = link;
  context->driver_name = driver_name;
  context->secret = bound->secret;
  context->engineers = session.engineers;
  context->last_driver_state = session.last_driver_state;
  context->relay = std::move(services.relay);
  context->limits = services.limits;
  endpoint->start_accepting(std::move(context));

  {
    std::unique_lock mode_lock(link->mode_mutex);
    if (!own_attempt(*link, flag) || flag->load()) {
      mode_lock.unlock();
      // The accept loop, already running, ends with the endpoint.
      close_endpoint_in_background(*link, std::move(endpoint));
      return fail("cancelled");
    }
    link->mode = std::move(session);
    // Taken before the mode lock goes: a stop that comes in now publishes its off status
    // after this sharing status, so the windows end with off.
    std::lock_guard order(link->sink_order_mutex);
    mode_lock.unlock();
    emit_remote_status(*link, sharing_status(bound->code, {}));
  }
  log::info(kLogTarget, "sharing started");
  return bound->code;
}

}  // namespace varnell_core::remote::share
