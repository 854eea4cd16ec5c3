#pragma once

// The fake's gateway half, for the fake's own .cpp files: the WebSocket sessions on the
// fake's one thread and the script they share. Brings Asio and Beast in.

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discord/testing/fake_discord/fake_discord.h"

namespace varnell_discord::testing::fake_discord {

class GatewaySession;

// Everything the gateway sessions share. Touched on the fake's thread only, but for `lines`
// and `heartbeats`, which tests read from theirs.
struct FakeGateway {
  FakeGateway(boost::asio::io_context& io, FakeGatewayScenario script, std::string bare_token,
              FakeDiscord::LineObserver observer)
      : context(io),
        scenario(std::move(script)),
        token(std::move(bare_token)),
        observe(std::move(observer)) {}

  boost::asio::io_context& context;
  const FakeGatewayScenario scenario;
  const std::string token;
  const FakeDiscord::LineObserver observe;
  std::string url;             // the gateway's own address, the resume address too
  std::string voice_endpoint;  // what VOICE_SERVER_UPDATE names

  std::shared_ptr<GatewaySession> current;  // the identified or resumed session
  std::uint64_t seq = 0;
  std::vector<std::pair<std::uint64_t, std::string>> sent;  // every dispatch with its number
  unsigned sessions = 0;
  bool script_started = false;
  bool join_seen = false;
  unsigned joins = 0;  // op 4 with a channel so far
  std::vector<std::unique_ptr<boost::asio::steady_timer>> timers;
  std::atomic<std::uint64_t> heartbeats{0};

  mutable std::mutex mutex;  // guards `lines` and `beat_times`
  std::vector<std::string> lines;
  std::vector<std::chrono::steady_clock::time_point> beat_times;

  void print(const std::string& line);
  // Numbers, keeps and sends a dispatch (to the current session, if any).
  void dispatch(const std::string& type, const std::string& data);
  void at(std::chrono::milliseconds wait, std::function<void()> run);
  void start_script(bool after_join);
};

// Takes over a TLS stream whose HTTP request asked for a WebSocket.
void serve_gateway(const std::shared_ptr<FakeGateway>& gateway,
                   boost::beast::ssl_stream<boost::beast::tcp_stream> stream,
                   boost::beast::http::request<boost::beast::http::empty_body> request);

}  // namespace varnell_discord::testing::fake_discord
