/*
 * Turns a join into a running voice session and ties its receiving and sending halves to the call.
 * `connect` either keeps the standing connection or starts a session whose callbacks do the rest:
 * `established` starts the receive side and the send clock and then installs the connection in the
 * call, while `ended` takes it out again and reports the loss. The callbacks run later and on
 * other threads, so they reach the call through weak pointers, and the state they share is guarded
 * by small mutexes. Threads are joined outside those mutexes.
 */
#include "discord/voice/connection/voice_connector.h"

#include <chrono>
#include <mutex>
#include <random>

#include "discord/voice/call.h"
#include "discord/voice/receive/tick_clock.h"
#include "discord/voice/receive/voice_receiver.h"

namespace varnell_discord::voice::connection {

// What the connection receives: the datagrams of the session's socket go to the receiver
// (on the session's strand), and the clock hands the call one tick every 20 ms, also in
// silence (on its own thread). Made at the Session Description, stopped at the disconnect.
struct SessionConnection::ReceiveSide {
  std::mutex mutex;  // guards what follows
  std::shared_ptr<receive::VoiceReceiver> receiver;
  std::unique_ptr<receive::TickClock> clock;
  // Once set it stays set, so a `start` that comes after `stop` leaves no clock running.
  bool stopped = false;

  // Hands out a shared copy, so a datagram is processed outside the mutex and its receiver
  // survives a `stop` in between.
  std::shared_ptr<receive::VoiceReceiver> current() {
    std::lock_guard lock(mutex);
    return receiver;
  }
  void start(const VoiceEstablished& stood, const VoiceSettings& settings,
             std::weak_ptr<Call> weak_call) {
    auto made = std::make_shared<receive::VoiceReceiver>(stood.mode, stood.key, settings);
    std::lock_guard lock(mutex);
    if (stopped) return;
    receiver = made;
    // The clock owns the receiver but only watches the call. The call owns the connection and
    // through it this clock, so a strong pointer would form a cycle that never frees.
    clock = std::make_unique<receive::TickClock>([weak_call, made] {
      if (const auto call = weak_call.lock())
        call->dispatch(made->next_tick(receive::VoiceReceiver::Clock::now()));
    });
  }
  // May be called again: the second time there is no clock left to join.
  void stop() {
    std::unique_ptr<receive::TickClock> ending;
    {
      std::lock_guard lock(mutex);
      stopped = true;
      ending = std::move(clock);
      receiver.reset();
    }
    // `ending` joins its thread here, outside the mutex.
  }
};

// The session's callbacks share the receive side and may keep it alive after the connection, so
// its clock has to be stopped explicitly.
SessionConnection::~SessionConnection() {
  if (receive_) receive_->stop();
}

// The send clock is joined before the session closes, so no packet of this clock is sent into a
// closing session.
void SessionConnection::disconnect() {
  if (receive_) receive_->stop();
  std::unique_ptr<playback::SendClock> clock;
  {
    std::lock_guard lock(clock_mutex_);
    clock = std::move(clock_);
  }
  clock.reset();  // joins the clock's thread, outside the lock
  if (session_) session_->close();
}

void SessionConnection::start_sending(playback::CallTracks& tracks) {
  // Held weakly by the clock's callbacks, so that a clock does not keep an ended session alive;
  // its packets are then dropped.
  const std::weak_ptr<VoiceSession> session = session_;
  const VoiceEstablished stood = established_;
  playback::VoiceOutput output;
  output.speaking = [session, ssrc = stood.ssrc] {
    if (const auto open = session.lock()) open->send_speaking(ssrc);
  };
  // The sealing counter is the clock thread's alone.
  output.send = [session, stood, counter = std::uint32_t{0}](
                    const playback::RtpHeader& header, std::span<const std::uint8_t> opus) mutable {
    const auto open = session.lock();
    if (!open) return;
    std::vector<std::uint8_t> packet(header.begin(), header.end());
    packet.insert(packet.end(), opus.begin(), opus.end());
    // The counter moves on even when sealing fails, so within this clock no value is used for two
    // packets until the 32 bits wrap.
    auto sealed = crypto::seal_rtp(stood.mode, stood.key, packet, counter++);
    if (sealed) open->send_audio(std::move(sealed).value());
  };
  std::random_device random;
  // RTP streams start at a random sequence number and timestamp.
  playback::RtpStream stream(stood.ssrc, static_cast<std::uint16_t>(random()),
                             static_cast<std::uint32_t>(random()));
  auto clock = std::make_unique<playback::SendClock>(tracks, std::move(output), stream);
  std::lock_guard lock(clock_mutex_);
  clock_ = std::move(clock);
}

// The channel is left out on purpose: a move changes it while the server, token and session may
// stay the same.
bool SessionConnection::serves(const VoiceServerInfo& info) const {
  return info.guild_id == info_.guild_id && info.endpoint == info_.endpoint &&
         info.token == info_.token && info.session_id == info_.session_id;
}

VoiceSessionCounts SessionConnection::counts() const {
  return session_ ? session_->counts() : VoiceSessionCounts{};
}

VoiceRetryPolicy retry_policy_of(const VoiceSettings& settings) {
  VoiceRetryPolicy policy;
  policy.attempt_timeout = settings.connection_timeout;
  policy.first = settings.retry.first;
  policy.longest = settings.retry.most;
  policy.jitter = settings.retry.jitter;
  policy.max_retries = settings.retry.retries;
  return policy;
}

class SessionConnector : public VoiceConnector {
 public:
  SessionConnector(varnell_core::async::Runtime& runtime, VoiceConnectorOptions options)
      : runtime_(runtime), options_(std::move(options)) {
    if (!options_.random) {
      // The sessions get copies of this function, and shared pointers make them all draw from one
      // engine. The mutex is needed because sessions may draw at the same time.
      auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
      auto mutex = std::make_shared<std::mutex>();
      options_.random = [engine, mutex] {
        std::lock_guard lock(*mutex);
        return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
      };
    }
  }

  void on_lost(LostConnection lost) override { lost_->set(std::move(lost)); }

  // Answers `done` at once when the standing connection can stay; otherwise `done` moves into the
  // `established` callback and is answered when the session stands or has failed.
  void connect(std::shared_ptr<Call> call, VoiceServerInfo info, const VoiceSettings& settings,
               ConnectDone done) override {
    // A move within the guild on the same voice server keeps the connection that stands.
    const auto standing = std::dynamic_pointer_cast<SessionConnection>(call->current_connection());
    if (standing && standing->serves(info)) {
      // Keeps a later loss from being reported for the channel the bot has left.
      standing->channel_.store(info.channel_id);
      return done(std::nullopt);
    }
    auto made = std::make_shared<SessionConnection>(info);
    made->receive_ = std::make_shared<SessionConnection::ReceiveSide>();
    // The callbacks hold the receive side rather than the connection, which owns the session and
    // would otherwise be kept alive by it.
    const auto side = made->receive_;
    VoiceSessionOptions options;
    options.policy = retry_policy_of(settings);
    options.extra_ca = options_.extra_ca;
    options.loopback_only = options_.loopback_only;
    options.random = options_.random;
    const std::weak_ptr<Call> weak_call = call;
    const std::weak_ptr<SessionConnection> weak_made = made;
    VoiceSessionEvents events;
    // The connection is held here until its Session Description has come; the call holds it
    // from then on.
    events.established = [weak_call, made, side, settings,
                          done = std::move(done)](varnell_core::Result<VoiceEstablished> stood) {
      const auto& connection = made;
      const auto call = weak_call.lock();
      // A call dropped during the handshake counts as a failed join, and neither clock has been
      // started yet.
      if (!stood || !call) return done(JoinError::ConnectionFailed);
      // Must come first, as both halves below take their mode, key and SSRC from it. Installing
      // the connection ends any earlier one, and `done` comes last so that the joiner finds the
      // connection in place.
      connection->established_ = std::move(stood).value();
      side->start(connection->established_, settings, weak_call);
      connection->start_sending(call->tracks());
      call->set_current_connection(connection);
      done(std::nullopt);
    };
    VoiceReceiveEvents receive_events;
    // Before `start` and after `stop` there is no receiver, and datagrams are dropped.
    receive_events.datagram = [side](std::span<const std::uint8_t> datagram) {
      // What is not a voice packet of this session is dropped.
      if (const auto receiver = side->current())
        (void)receiver->on_datagram(datagram, receive::VoiceReceiver::Clock::now());
    };
    receive_events.speaking = [weak_call](const VoiceSpeaking& speaking) {
      if (const auto call = weak_call.lock())
        call->dispatch(SpeakingStateUpdate{speaking.ssrc, speaking.user_id});
    };
    events.ended = [weak_call, weak_made, lost = options_.lost,
                    handler = lost_](std::string cause) {
      const auto connection = weak_made.lock();
      const auto call = weak_call.lock();
      // Only the call's current connection counts as lost. `drop` and a replacement take the old
      // one out of the call before disconnecting it, so those ends stay silent, as does a session
      // that never stood.
      if (!connection || !call || call->current_connection() != connection) return;
      const std::uint64_t channel = connection->channel_.load();
      // Clears the call before anyone is told, so a handler that looks at it finds no connection.
      // It also disconnects this one, which the local pointer keeps alive.
      call->set_current_connection(nullptr);
      if (lost) lost(call->guild_id(), channel, cause);
      // Read at the time of the loss, so a handler set after this connection was made is still
      // told.
      if (const auto told = handler->get()) told(call->guild_id(), channel);
    };
    made->session_ = VoiceSession::start(
        runtime_, {info.endpoint, {info.guild_id, info.user_id, info.session_id, info.token}},
        options, std::move(events));
    made->session_->set_receive(std::move(receive_events));
  }

 private:
  // The bot's handler, set at any time and read by every connection's end.
  class LostSlot {
   public:
    void set(LostConnection lost) {
      std::lock_guard lock(mutex_);
      lost_ = std::move(lost);
    }
    // Returns a copy, so the handler runs without the mutex and may itself call `on_lost`.
    LostConnection get() const {
      std::lock_guard lock(mutex_);
      return lost_;
    }

   private:
    mutable std::mutex mutex_;
    LostConnection lost_;
  };

  // Held by reference: the runtime must outlive the connector.
  varnell_core::async::Runtime& runtime_;
  VoiceConnectorOptions options_;
  // Shared with the `ended` callbacks, which may outlive the connector.
  const std::shared_ptr<LostSlot> lost_ = std::make_shared<LostSlot>();
};

std::shared_ptr<VoiceConnector> make_voice_connector(varnell_core::async::Runtime& runtime,
                                                     VoiceConnectorOptions options) {
  return std::make_shared<SessionConnector>(runtime, std::move(options));
}

}  // namespace varnell_discord::voice::connection
