/*
 * Runs a follow as one loop on one thread: serve the current connection until a read fails, then
 * pause and reconnect until a new connection is there or a reason to stop appears. The request
 * slot and the call table are shared with the threads that send requests, so serving a connection
 * begins by filling the slot and ends by emptying both. The cancel flag is checked again after
 * each blocking step, and a cancelled session leaves without a status of its own.
 */
#include "remote/follow/engineer_session.h"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "log/log.h"
#include "remote/follow/driver_messages.h"
#include "remote/link_endpoints.h"
#include "remote/wire/link_message.h"

namespace varnell_core::remote::follow {

namespace {

constexpr std::string_view kLogTarget = "gt7::remote";
// How often a pause looks at the cancel flag: a disconnected follow ends within this much
// instead of at the end of a wait of up to 10 s.
constexpr std::chrono::milliseconds kCancelCheck{50};

bool cancelled(const EngineerSession& session) { return session.cancel_flag->load(); }

// Sleeps in slices against a fixed end time, so the slices' rounding does not add up: a wait of
// 120 ms sleeps about 50, 50 and 20 ms. A wait of zero returns at once.
void pause(const EngineerSession& session, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!cancelled(session)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, kCancelCheck));
  }
}

// Serves one connection until a read fails; true when the driver's application closed it
// with code 2 (it stopped sharing).
bool serve_connection(EngineerSession& session, DriverConnection connection) {
  // Each connection gets a fresh queue, so requests left over from the previous one are not
  // written to this one.
  auto [sender, receiver] = async::make_unbounded_queue<LinkBuffer>();
  {
    std::lock_guard lock(session.request_sender->mutex);
    session.request_sender->sender.emplace(std::move(sender));  // an earlier one closes
  }
  spawn_request_writer(*session.link, std::move(receiver), connection.send);

  DriverMessages messages(*session.link, session.filter, session.pending_calls);
  for (;;) {
    // Blocks until a message arrives. The cancel flag is not looked at in this loop; only a failed
    // read ends it.
    auto message = wire::read_link_message(*connection.receive, wire::kAdmittedLimit);
    if (!message) break;  // lost, closed or a bad length: the text is not shown
    messages.handle(*message);
  }

  // The writer ends once its queue is closed and empty, or at its next failed write.
  {
    // Declared before the lock and so destroyed after it: the queue's sending end is dropped with
    // the mutex already released. The slot is emptied before the waiting calls are failed, so by
    // then it no longer offers this connection's queue.
    std::optional<async::QueueSender<LinkBuffer>> closing;
    std::lock_guard lock(session.request_sender->mutex);
    closing.swap(session.request_sender->sender);
  }
  fail_waiting_calls(*session.pending_calls);
  // Read before this side closes the connection itself, as the driver's close code decides whether
  // the follow ends or reconnects.
  const auto peer_close = connection.connection->peer_application_close();
  const bool sharing_stopped = peer_close && peer_close->first == kCloseSharingStopped;
  connection.connection->close(0, "");
  if (messages.dropped_events() > 0)
    log::warn(kLogTarget,
              "followed driver: " + std::to_string(messages.dropped_events()) + " events dropped");
  return sharing_stopped;
}

}  // namespace

void stop_engineer_session(std::string_view driver_name, RemoteLink& link,
                           std::string_view reason) {
  emit_remote_status(link, engineer_status("reconnecting", std::string(driver_name), std::nullopt,
                                           std::string(reason)));
}

void engineer_session(EngineerSession session) {
  // The backoff keeps a reference to the policy, so the session must outlive it and its policy
  // must not be replaced during the loop.
  ReconnectBackoff backoff(session.policy);
  RemoteLink& link = *session.link;
  for (;;) {
    if (session.current) {
      DriverConnection connection = std::move(*session.current);
      // Moving the value out leaves the optional engaged, so without the reset the next pass would
      // serve a moved-from connection.
      session.current.reset();
      const bool sharing_stopped = serve_connection(session, std::move(connection));
      if (cancelled(session)) return;
      if (sharing_stopped) {
        stop_engineer_session(session.driver_name, link, kSharingStopped);
        return;
      }
      backoff.connection_served();
    }
    if (cancelled(session)) return;
    emit_remote_status(link, engineer_status("reconnecting", session.driver_name));
    // The pause comes before the attempt, so even the first reconnect after a loss waits.
    pause(session, backoff.next_wait());
    if (cancelled(session)) return;
    auto connected = session.reconnect();
    if (connected) {
      // A cancel may have come while the connect was blocking; the new connection is still held
      // only here, so it is closed before leaving.
      if (cancelled(session)) {
        connected->connection->close(0, "");
        return;
      }
      emit_remote_status(link, engineer_status("connected", connected->driver,
                                               connection_path_text(*connected->connection)));
      session.current = std::move(*connected);
      continue;
    }
    // Asked before the failure is counted: a refusal of this kind stops the follow whatever number
    // of attempts is left.
    if (ends_follow(connected.error())) {
      stop_engineer_session(session.driver_name, link, connected.error());
      return;
    }
    if (backoff.failed()) {
      stop_engineer_session(session.driver_name, link, kGaveUp);
      return;
    }
  }
}

void start_engineer_session(EngineerSession session) {
  std::thread([session = std::move(session)]() mutable {
    pthread_setname_np(pthread_self(), "gt7-follow");
    // An exception that leaves a thread's function terminates the whole process, so a standard one
    // is logged here and ends just this session.
    try {
      engineer_session(std::move(session));
    } catch (const std::exception& e) {
      log::error(kLogTarget, std::string("engineer session: ") + e.what());
    }
  }).detach();
}

}  // namespace varnell_core::remote::follow
