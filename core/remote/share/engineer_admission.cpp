#include "remote/share/engineer_admission.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "engine/command/command.h"
#include "log/log.h"
#include "remote/remote_link.h"
#include "remote/wire/hello_check.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/registry_hash.h"

namespace varnell_core::remote::share {

namespace {

using Clock = std::chrono::steady_clock;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The requests of one engineer running or waiting for a pool thread; the reader waits for a
// free place. Shared by the session and its jobs.
class RequestsInFlight {
 public:
  void acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return running_ < kRequestsInFlight; });
    ++running_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t running_ = 0;
};

// Answers a failed check: the reject, the stream finished, the pause, and for a bad code the
// close. A failed write changes nothing of that.
void reject_engineer(const AdmissionContext& context, const EngineerStreams& streams,
                     wire::RejectReason reason) {
  const std::string payload = wire::write_hello_reject(reason);
  (void)wire::write_link_message(
      *streams.send, wire::encode_link_message(wire::LinkKind::Reject, bytes_of(payload)));
  streams.send->finish();
  std::this_thread::sleep_for(context.limits.reject_pause);
  if (reason == wire::RejectReason::BadCode)
    streams.connection->close(kCloseAdmission, kBadCodeReason);
}

// Under the list's lock: a place for one more engineer, or none when four are listed or
// being admitted.
bool reserve_place(EngineerList& list) {
  std::lock_guard lock(list.mutex);
  if (list.entries.size() + list.reserved >= wire::kMaxEngineers) return false;
  ++list.reserved;
  return true;
}

void give_back_place(EngineerList& list) {
  std::lock_guard lock(list.mutex);
  --list.reserved;
}

void remove_engineer(EngineerList& list, std::uint64_t id) {
  std::vector<EngineerEntry> gone;  // released after the lock
  std::lock_guard lock(list.mutex);
  for (auto it = list.entries.begin(); it != list.entries.end();) {
    if (it->id == id) {
      gone.push_back(std::move(*it));
      it = list.entries.erase(it);
    } else {
      ++it;
    }
  }
}

// Reads the engineer's requests until a read fails, each served on the blocking pool.
void serve_requests(const AdmissionContext& context, const EngineerStreams& streams,
                    const async::QueueSender<LinkBuffer>& queue) {
  async::Runtime& runtime = remote_runtime(*context.link);
  auto in_flight = std::make_shared<RequestsInFlight>();
  for (;;) {
    auto message = wire::read_link_message(*streams.receive, wire::kAdmittedLimit);
    if (!message) return;
    if (message->kind != static_cast<std::uint8_t>(wire::LinkKind::Request)) continue;
    in_flight->acquire();
    auto job_queue = std::make_shared<async::QueueSender<LinkBuffer>>(queue.clone());
    auto payload = std::make_shared<std::vector<std::uint8_t>>(std::move(message->payload));
    const bool queued =
        runtime.spawn_blocking([link = context.link, relay = context.relay,
                                connection = streams.connection, job_queue, payload, in_flight] {
          serve_engineer_request(*link, relay, *payload, *job_queue, connection.get());
          job_queue->close();
          in_flight->release();
        });
    if (!queued) in_flight->release();  // the pool's queue is full: that request goes unanswered
  }
}

}  // namespace

void driver_engineer_session(const AdmissionContext& context, EngineerStreams streams,
                             std::optional<async::Permit> permit,
                             std::chrono::steady_clock::time_point started) {
  RemoteLink& link = *context.link;
  if (streams.set_read_deadline) streams.set_read_deadline(started + context.limits.hello);
  auto hello = wire::read_link_message(*streams.receive, wire::kHandshakeLimit);
  if (streams.set_read_deadline) streams.set_read_deadline(std::nullopt);
  if (!hello) {
    streams.connection->close(kCloseAdmission, kNoHelloReason);
    return;
  }

  // The count is checked below, with the place reserved under the same hold of the lock.
  wire::HelloVerdict verdict =
      wire::check_engineer_hello(*hello, context.secret, wire::registry_hash(), 0);
  if (!verdict.reject && !reserve_place(*context.engineers))
    verdict.reject = wire::RejectReason::Full;
  if (verdict.reject) {
    reject_engineer(context, streams, *verdict.reject);
    return;
  }

  permit.reset();
  const std::string accept = wire::write_hello_accept(context.driver_name);
  if (!wire::write_link_message(
          *streams.send, wire::encode_link_message(wire::LinkKind::Accept, bytes_of(accept)))) {
    give_back_place(*context.engineers);
    return;
  }

  auto [entry, ends] = make_engineer_entry(link, verdict.name, streams.connection);
  const std::uint64_t id = entry.id;
  {
    std::optional<std::string> last;
    {
      std::lock_guard lock(context.last_driver_state->mutex);
      last = context.last_driver_state->text;
    }
    if (last)
      (void)entry.events.try_send(
          wire::encode_link_message(wire::LinkKind::Event, bytes_of(*last)));
  }
  async::QueueSender<LinkBuffer> queue = entry.events.clone();
  {
    std::lock_guard lock(context.engineers->mutex);
    --context.engineers->reserved;
    context.engineers->entries.push_back(std::move(entry));
  }
  log::info(kLogTarget, "engineer connected (" + verdict.name + ")");
  refresh_sharing_status(link);
  send_engine_command(link, engine::Command{engine::command::RequestSnapshot{}});

  auto sender = std::make_unique<EngineerSender>(streams.send, std::move(ends),
                                                 context.limits.telemetry_period);
  serve_requests(context, streams, queue);

  // Departure: the sender stops at its next wait; a write it is blocked in fails once the
  // connection is closed (released with code 0, as dropping the last handle would).
  remove_engineer(*context.engineers, id);
  log::info(kLogTarget, "engineer disconnected");
  refresh_sharing_status(link);
  streams.connection->close(0, "");
  queue.close();
  sender.reset();
}

void accept_engineer_connection(const std::shared_ptr<const AdmissionContext>& context,
                                quic::Incoming incoming, async::Permit permit) {
  pthread_setname_np(pthread_self(), kLinkThreadName);  // the accept loop's thread for this one
  auto connection = incoming.accept(context->limits.handshake);
  if (!connection) return;  // silently: no message, no log
  const auto started = Clock::now();
  EngineerStreams streams;
  streams.connection = engineer_connection(*connection);
  auto stream = (*connection)->accept_bi(context->limits.hello);
  if (!stream) {
    streams.connection->close(kCloseAdmission, kNoHelloReason);
    return;
  }
  streams.receive = stream->recv;
  streams.send = stream->send;
  streams.set_read_deadline = [recv = stream->recv](std::optional<Clock::time_point> deadline) {
    recv->set_deadline(deadline);
  };
  driver_engineer_session(*context, std::move(streams), std::move(permit), started);
}

namespace {
class QuicEngineerConnection final : public EngineerConnection {
 public:
  explicit QuicEngineerConnection(std::shared_ptr<quic::Connection> connection)
      : connection_(std::move(connection)) {}
  void close(std::uint64_t code, std::string_view reason) override {
    connection_->close(code, reason);
  }
  std::string path() const override { return connection_->path(); }

 private:
  std::shared_ptr<quic::Connection> connection_;
};
}  // namespace

std::shared_ptr<EngineerConnection> engineer_connection(
    std::shared_ptr<quic::Connection> connection) {
  return std::make_shared<QuicEngineerConnection>(std::move(connection));
}

}  // namespace varnell_core::remote::share
