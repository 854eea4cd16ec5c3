/*
 * Plays the server side of Discord's gateway over WebSocket: it greets the bot, answers its
 * identify, resume, heartbeat and voice messages, and runs the scripted events and actions against
 * it. Each connection is a GatewaySession that reads one message at a time and queues what it
 * writes. What must outlive a connection (the dispatch counter, the kept dispatches, the timers,
 * the join count) is in the shared FakeGateway. Dispatches go through FakeGateway::dispatch, which
 * numbers and keeps them even while no session is current, so that a later resume can send them
 * again.
 */
#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>

#include "discord/testing/fake_discord/fake_gateway_private.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_discord {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = varnell_core::json;
using json::Value;

namespace {

Value single(std::string_view key, Value value) {
  Value out = Value::object();
  out[std::string(key)] = std::move(value);
  return out;
}

// Nests the value under both keys: key "resume" with {"seq":5} prints
// {"gateway":{"resume":{"seq":5}}}.
std::string gateway_line(std::string_view key, Value value) {
  return json::dump(single("gateway", single(key, std::move(value))));
}

// `data` is spliced in as JSON text, not quoted or escaped, so it must be valid JSON by itself,
// such as null or true. The sequence is null because only FakeGateway::dispatch hands out numbers.
std::string frame(int op, const std::string& data) {
  return "{\"op\":" + std::to_string(op) + ",\"d\":" + data + ",\"s\":null,\"t\":null}";
}

}  // namespace

// One WebSocket connection of the bot. Owned by its own handlers (and by `current`).
class GatewaySession : public std::enable_shared_from_this<GatewaySession> {
 public:
  GatewaySession(std::shared_ptr<FakeGateway> gateway, beast::ssl_stream<beast::tcp_stream> stream)
      : gateway_(std::move(gateway)), socket_(std::move(stream)) {}

  void start(beast::http::request<beast::http::empty_body> request) {
    // The TCP stream's own deadline is turned off because the WebSocket layer's timeouts, set
    // below, take over; the two would interfere.
    beast::get_lowest_layer(socket_).expires_never();
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // 8 << 20 is 8,388,608 bytes; a longer message fails the read, and so ends the session.
    socket_.read_message_max(std::size_t{8} << 20);
    // The upgrade request was already read by the caller, so it is handed in instead of being read
    // from the stream again.
    socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->socket_.text(true);
      // Hello is queued before the first read, so it precedes any answer. An interval of 41250
      // gives {"op":10,"d":{"heartbeat_interval":41250},"s":null,"t":null}.
      self->send(frame(10, "{\"heartbeat_interval\":" +
                               std::to_string(self->gateway_->scenario.hello_interval.count()) +
                               "}"));
      self->read();
    });
  }

  // Beast allows one write at a time, so text waits in `out_` while one is under way, and that
  // write's handler takes the next. After the end it is dropped silently.
  void send(std::string text) {
    if (ended_) return;
    out_.push_back(std::move(text));
    if (!writing_) write_next();
  }

  // The first code wins and later calls do nothing. Frames already queued still go out, since
  // write_next() turns to the close only when the queue is empty.
  void close(std::uint16_t code) {
    if (ended_ || closing_) return;
    closing_ = true;
    pending_close_ = code;
    if (!writing_) write_next();
  }

  // Cuts the TCP connection with no close frame, so the bot sees a broken connection and not a
  // close code. A pending read then fails and leads to ended().
  void drop() {
    ended_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().shutdown(asio::ip::tcp::socket::shutdown_both,
                                                       ignored);
    beast::get_lowest_layer(socket_).close();
  }

 private:
  void write_next() {
    if (ended_) return;
    if (out_.empty()) {
      if (pending_close_ == 0) return;
      // Taking the code out leaves 0, which means no close is pending, so the close is sent once.
      // `writing_` stays set meanwhile to keep other frames from starting.
      const auto code = std::exchange(pending_close_, 0);
      writing_ = true;
      socket_.async_close(
          websocket::close_reason(static_cast<websocket::close_code>(code)),
          [self = shared_from_this()](beast::error_code) { self->writing_ = false; });
      return;
    }
    writing_ = true;
    // async_write does not copy its buffer, so the frame moves to a member that lives until the
    // handler runs; `writing_` keeps it from being replaced before then.
    text_ = std::move(out_.front());
    out_.pop_front();
    socket_.async_write(asio::buffer(text_),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          self->writing_ = false;
                          if (error) return self->drop();
                          self->write_next();
                        });
  }

  void read() {
    buffer_.clear();
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->ended(error);
      self->on_message(beast::buffers_to_string(self->buffer_.data()));
      // on_message() may have dropped the connection, and then there is nothing left to read.
      if (!self->ended_) self->read();
    });
  }

  void ended(const beast::error_code& error) {
    // The bot's own close: its code and reason, as it sent them.
    if (error == websocket::error::closed && !closing_) {
      Value close = Value::object();
      close["code"] = static_cast<std::uint64_t>(socket_.reason().code);
      close["reason"] = std::string(socket_.reason().reason.c_str());
      gateway_->print(gateway_line("close", std::move(close)));
    }
    ended_ = true;
    // A newer connection may already have taken `current`; the end of an old one must not clear
    // it.
    if (gateway_->current.get() == this) gateway_->current.reset();
  }

  // Text that is not a JSON object with "op" drops the connection. An op with no branch here is
  // ignored, and a missing "d" is handled as null.
  void on_message(const std::string& text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object() || !parsed->contains("op")) return drop();
    const Value& message = *parsed;
    const Value data = message.contains("d") ? message.at("d") : Value();
    const auto op = message.at("op");
    if (op == Value(1)) return heartbeat();
    if (op == Value(2)) return identify(data);
    if (op == Value(6)) return resume(data);
    if (op == Value(4)) return voice_state(data);
  }

  // The time is stored before the count goes up, so a reader that sees a count of n finds at least
  // n times. The count runs across connections: with withhold_ack 3 the third beat overall gets no
  // ack, and the fourth gets one again.
  void heartbeat() {
    {
      std::lock_guard lock(gateway_->mutex);
      gateway_->beat_times.push_back(std::chrono::steady_clock::now());
    }
    const auto number = ++gateway_->heartbeats;
    if (gateway_->scenario.withhold_ack != 0 && number == gateway_->scenario.withhold_ack) return;
    send(frame(11, "null"));
  }

  // Prints what the bot sent, with the token only as ok or wrong, then either closes or makes this
  // session current. A scripted close comes first, so it leaves no READY and does not start the
  // script.
  void identify(const Value& data) {
    Value seen = Value::object();
    const auto field = [&data](std::string_view key) {
      return data.is_object() && data.contains(key) ? data.at(key) : Value();
    };
    seen["intents"] = field("intents");
    seen["large_threshold"] = field("large_threshold");
    seen["presence"] = data.is_object() && data.contains("presence");
    seen["shard"] = field("shard");
    const Value token = field("token");
    seen["token"] =
        token.is_string() && token.get<std::string>() == gateway_->token ? "ok" : "wrong";
    gateway_->print(gateway_line("identify", std::move(seen)));
    if (gateway_->scenario.identify_close != 0) return close(gateway_->scenario.identify_close);
    // Must come before the READY dispatch, which goes to the current session.
    gateway_->current = shared_from_this();
    Value user = Value::object();
    user["id"] = std::to_string(gateway_->scenario.user_id);
    user["username"] = "pitbot";
    user["discriminator"] = "0";
    user["bot"] = true;
    Value ready = Value::object();
    ready["v"] = 10;
    ready["user"] = std::move(user);
    ready["session_id"] = "fake-session-" + std::to_string(++gateway_->sessions);
    ready["resume_gateway_url"] = gateway_->url;
    ready["guilds"] = Value::array();
    gateway_->dispatch("READY", json::dump(ready));
    gateway_->start_script(false);
  }

  // Sends again each kept dispatch numbered above the bot's: with 1 to 5 kept and seq 3, it sends
  // 4 and 5, then RESUMED as 6. A missing seq, or one that is not an unsigned number, counts as 0
  // and replays everything.
  void resume(const Value& data) {
    const Value seq = data.is_object() && data.contains("seq") ? data.at("seq") : Value();
    gateway_->print(gateway_line("resume", single("seq", seq)));
    const std::uint64_t from = seq.is_number_unsigned() ? seq.get<std::uint64_t>() : 0;
    gateway_->current = shared_from_this();
    for (const auto& [number, text] : gateway_->sent)
      if (number > from) send(text);
    gateway_->dispatch("RESUMED", "null");
  }

  void voice_state(const Value& data) {
    gateway_->print(gateway_line("op4", data));
    if (!data.is_object() || !data.contains("guild_id") || !data.contains("channel_id")) return;
    const Value guild = data.at("guild_id");
    const Value channel = data.at("channel_id");
    if (!channel.is_null() && !gateway_->join_seen) {
      gateway_->join_seen = true;
      gateway_->start_script(true);
    }
    // Only joins are counted, as a null channel means leaving: with 2 withheld, joins 1 and 2 stop
    // here and the third is answered.
    if (!channel.is_null() && ++gateway_->joins <= gateway_->scenario.voice_withheld_joins) return;
    const auto answer = gateway_->scenario.voice_answer;
    auto gateway = gateway_;
    // The handler holds the gateway and not this session, so the answer goes to whichever session
    // is current when the delay ends. A leave gets its state update whatever `voice_answer` says,
    // and no server update.
    gateway_->at(gateway_->scenario.voice_delay, [gateway, guild, channel, answer] {
      if (channel.is_null() || answer == FakeVoiceAnswer::Both ||
          answer == FakeVoiceAnswer::StateOnly) {
        Value state = Value::object();
        state["guild_id"] = guild;
        state["channel_id"] = channel;
        state["user_id"] = std::to_string(gateway->scenario.user_id);
        state["session_id"] = "ok";
        state["self_mute"] = false;
        state["self_deaf"] = false;
        gateway->dispatch("VOICE_STATE_UPDATE", json::dump(state));
      }
      if (!channel.is_null() &&
          (answer == FakeVoiceAnswer::Both || answer == FakeVoiceAnswer::ServerOnly)) {
        Value server = Value::object();
        server["guild_id"] = guild;
        server["token"] = "ok";
        server["endpoint"] = gateway->voice_endpoint;
        gateway->dispatch("VOICE_SERVER_UPDATE", json::dump(server));
      }
    });
  }

  std::shared_ptr<FakeGateway> gateway_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> socket_;
  beast::flat_buffer buffer_;
  std::deque<std::string> out_;
  std::string text_;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
  std::uint16_t pending_close_ = 0;
};

void FakeGateway::print(const std::string& line) {
  {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  // Called after the lock is released, so an observer may read the lines without blocking on the
  // same mutex.
  if (observe) observe(line);
}

// The number is used and the text kept even with no current session; a resume delivers it later.
// `type` and `data` are spliced in unescaped.
void FakeGateway::dispatch(const std::string& type, const std::string& data) {
  const std::uint64_t number = ++seq;
  std::string text =
      "{\"op\":0,\"s\":" + std::to_string(number) + ",\"t\":\"" + type + "\",\"d\":" + data + "}";
  if (current) current->send(text);
  sent.emplace_back(number, std::move(text));
}

// Timers stay in the vector after they fire, because destroying one cancels its wait. A cancelled
// wait does not run the function.
void FakeGateway::at(std::chrono::milliseconds wait, std::function<void()> run) {
  auto& timer = timers.emplace_back(std::make_unique<asio::steady_timer>(context));
  timer->expires_after(wait);
  timer->async_wait([run = std::move(run)](beast::error_code error) {
    if (!error) run();
  });
}

// Arms the events timed from the first identify or, with `after_join`, from the first join. The
// first kind is guarded here against later identifies, the second by the caller's `join_seen`.
// Actions belong to the first kind only.
void FakeGateway::start_script(bool after_join) {
  if (!after_join) {
    if (script_started) return;
    script_started = true;
  }
  for (const auto& event : scenario.events)
    if (event.after_join == after_join)
      at(event.at, [this, type = event.type, data = event.data] { dispatch(type, data); });
  if (after_join) return;
  for (const auto& action : scenario.actions) {
    at(action.at, [this, action] {
      // Unlike an event, an action that falls due with no current session is lost.
      if (!current) return;
      switch (action.kind) {
        case FakeGatewayAction::Kind::Close: return current->close(action.code);
        case FakeGatewayAction::Kind::Drop: return current->drop();
        case FakeGatewayAction::Kind::Reconnect: return current->send(frame(7, "null"));
        case FakeGatewayAction::Kind::InvalidSession:
          return current->send(frame(9, action.resumable ? "true" : "false"));
      }
    });
  }
}

void serve_gateway(const std::shared_ptr<FakeGateway>& gateway,
                   beast::ssl_stream<beast::tcp_stream> stream,
                   beast::http::request<beast::http::empty_body> request) {
  // start() calls shared_from_this(), so the session must already be owned by a shared_ptr; after
  // that its pending handlers keep it alive.
  std::make_shared<GatewaySession>(gateway, std::move(stream))->start(std::move(request));
}

}  // namespace varnell_discord::testing::fake_discord
