#pragma once

// A scripted driver on 127.0.0.1 over real QUIC, and the engineer's link beside it with the
// follow's waits shortened, for the tests of remote_connect and the engineer session.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "async/runtime.h"
#include "remote/follow/remote_connect.h"
#include "remote/link_fixture.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "support/eventually.h"

namespace varnell_core::remote::follow::testing {

using namespace std::chrono_literals;
using remote::testing::LinkFixture;

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// What the scripted driver does with one admitted connection after its accept: `send` writes
// one framed message, the script returns the close code (none: leave it open until the test
// ends).
struct DriverLink {
  std::shared_ptr<quic::Connection> connection;
  std::shared_ptr<quic::SendHalf> send;
  std::shared_ptr<quic::RecvHalf> receive;
  void write(wire::LinkKind kind, std::string_view payload) {
    (void)wire::write_link_message(*send, wire::encode_link_message(kind, bytes_of(payload)));
  }
  // The engineer's next message; none once the stream has ended.
  std::optional<wire::LinkMessage> read() {
    auto message = wire::read_link_message(*receive, wire::kAdmittedLimit);
    if (!message) return std::nullopt;
    return std::move(*message);
  }
};
using Script = std::function<void(DriverLink&, int connection_number)>;

// A script that keeps the connection until the engineer's side ends it, reading (and
// ignoring) what it sends.
inline void hold(DriverLink& link, int /*connection_number*/) {
  while (link.read()) {
  }
}

// A driver on 127.0.0.1 that accepts every hello as "Car 7" (or answers `answer` when set)
// and runs the script on each connection on a thread of its own.
struct ScriptedDriver {
  std::unique_ptr<async::Runtime> runtime =
      async::Runtime::start({.thread_name = "drv-test"}).value();
  std::shared_ptr<quic::Endpoint> endpoint;
  std::string code;
  Script script;
  using Answer = std::function<std::pair<wire::LinkKind, std::string>(int)>;
  Answer answer;
  std::atomic<int> connections{0};
  std::atomic<bool> stop{false};
  std::thread loop;
  std::mutex mu;  // guards handlers and hellos
  std::vector<std::thread> handlers;
  std::vector<std::chrono::steady_clock::time_point> hellos;  // when each hello was read

  static std::pair<wire::LinkKind, std::string> accept_car_7(int) {
    return {wire::LinkKind::Accept, wire::write_hello_accept("Car 7")};
  }
  // `how` answers the hello of the connection of that number (from 1).
  explicit ScriptedDriver(Script s, Answer how = accept_car_7)
      : script(std::move(s)), answer(std::move(how)) {
    quic::EndpointOptions options;
    options.server = true;
    endpoint = *quic::Endpoint::bind(*runtime, std::move(options));
    wire::ShareSecret secret{};
    secret.fill(7);
    code = wire::make_engineer_code(secret, endpoint->current_address());
    loop = std::thread([this] {
      while (!stop) {
        auto incoming = endpoint->accept(100ms);
        if (!incoming) continue;
        std::lock_guard lock(mu);
        handlers.emplace_back(
            [this, held = std::make_shared<quic::Incoming>(std::move(*incoming))] {
              auto connection = held->accept(5s);
              if (!connection) return;
              auto stream = (*connection)->accept_bi(5s);
              if (!stream) return;
              if (!wire::read_link_message(*stream->recv, wire::kHandshakeLimit)) return;
              const int number = ++connections;
              {
                std::lock_guard lock(mu);
                hellos.push_back(std::chrono::steady_clock::now());
              }
              DriverLink link{*connection, stream->send, stream->recv};
              const auto [kind, payload] = answer(number);
              link.write(kind, payload);
              if (kind == wire::LinkKind::Accept) script(link, number);
              std::this_thread::sleep_for(200ms);
            });
      }
    });
  }
  ~ScriptedDriver() {
    stop = true;
    loop.join();
    endpoint->close();
    for (auto& t : handlers) t.join();
  }
};

struct Engineer : LinkFixture {
  Engineer() {
    link->engineer_bind_address = "127.0.0.1";
    link->engine_event_kinds = {"session", "notice", "frame"};
  }
  ~Engineer() { remote_disconnect(*link); }
  FollowOptions fast() {
    FollowOptions options;
    options.policy.reconnect_waits = {50ms, 100ms, 200ms};
    options.policy.max_failed_attempts = 4;
    options.limits = {.connect = 2'000ms, .answer = 1'000ms};
    return options;
  }
  // Waits until the sink has seen `text`.
  bool saw(const std::string& text, std::chrono::milliseconds limit = 5s) {
    return varnell_test::eventually(
        [&] {
          for (const auto& t : events->all())
            if (t == text) return true;
          return false;
        },
        limit);
  }
};

inline constexpr const char* kConnecting =
    R"({"d":{"driver":null,"error":null,"path":null,"role":"engineer","state":"connecting"},"t":"remote"})";
inline constexpr const char* kConnected =
    R"({"d":{"driver":"Car 7","error":null,"path":"direct","role":"engineer","state":"connected"},"t":"remote"})";
inline constexpr const char* kReconnecting =
    R"({"d":{"driver":"Car 7","error":null,"path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})";
inline constexpr const char* kSharingStoppedStatus =
    R"({"d":{"driver":"Car 7","error":"sharingStopped","path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})";

}  // namespace varnell_core::remote::follow::testing
