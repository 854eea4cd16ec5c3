// The GT7 link on real sockets against the fake console on 127.0.0.1: free ports only,
// the link's timers on a manual clock, the console streaming in real time.
#include <gtest/gtest.h>

#include <string>

#include "fake_console.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/udp/gt7_link.h"
#include "log/log.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "support/manual_clock.h"

namespace varnell_core::gt7::udp {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;
using model::ConnectionState;
using platform::IpAddress;
using namespace std::chrono_literals;

constexpr IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);

// The engine's loop around the link, one step per 100 ms of the manual clock.
class EngineLoop {
 public:
  explicit EngineLoop(std::uint16_t console_port) : link_(environment()) {
    options.console = kLoopback;
    options.console_port = console_port;
    options.local_port = 0;  // a free port, read back from the socket
    options.mode = PacketMode::Auto;
    options.heartbeat_interval_ms = 1000;
  }

  Gt7Environment environment() {
    Gt7Environment env;
    env.clock = &clock;  // real sockets; no search, so the adapters are never asked
    return env;
  }

  // One step; the number of datagrams the poll returned.
  std::size_t step() {
    clock.advance(100ms);
    const auto datagrams = link_.poll();
    for (const auto& d : datagrams) {
      auto got = pipeline_.receive(d.bytes);
      if (!got) {
        link_.note_failure();
        continue;
      }
      link_.note_packet(got->type, static_cast<std::uint32_t>(got->packet_id), d.sender,
                        !got->exact_size);
      pipeline_.process(frame_, settings_);
      ++good;
    }
    link_.end_step();
    return datagrams.size();
  }

  Gt7Link& link() { return link_; }

  varnell_test::ManualClock clock;
  Gt7SourceOptions options;
  std::uint64_t good = 0;

 private:
  Gt7Link link_;
  pipeline::Gt7Pipeline pipeline_;
  normalized::Frame frame_;
  model::EngineSettings settings_;
};

// Steps until `done` holds (at most `limit` steps); whether it did.
template <class F>
bool step_until(EngineLoop& loop, int limit, F&& done) {
  for (int i = 0; i < limit; ++i) {
    loop.step();
    if (done()) return true;
  }
  return false;
}

TEST(Gt7Loopback, ConnectsLearnsTheBestLayoutCountsAndReportsTheLoss) {
  varnell_test::FakeConsole console("AB~");  // knows every layout but C
  EngineLoop loop(console.port());
  Gt7Link& link = loop.link();
  link.connect(loop.options, true);
  ASSERT_TRUE(link.is_open()) << link.status().lastError.value_or("");

  for (int i = 0; i < 250; ++i) loop.step();  // 25 s: C unanswered, ~ streams, probe C fails
  auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::CONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.connected");
  EXPECT_EQ(status.requested, PacketType::Tilde);
  EXPECT_EQ(status.packetType, PacketType::Tilde);
  EXPECT_EQ(status.psIp, "127.0.0.1");
  EXPECT_NE(status.localPort, 0);
  EXPECT_NE(status.localPort, kGt7LocalPort);
  EXPECT_GT(status.packetsReceived, 0u);
  EXPECT_EQ(status.packetsReceived, loop.good);
  EXPECT_EQ(status.decryptErrors, 0u);
  EXPECT_EQ(status.ignoredPackets, 0u);
  EXPECT_EQ(status.lastError, std::nullopt);
  std::string changes;  // the requested layouts as the console heard them, one per change
  for (char c : console.heard())
    if (changes.empty() || changes.back() != c) changes += c;
  EXPECT_EQ(changes, "C~C~");

  // Undecipherable datagrams count as decrypt errors, odd sizes as unknown sizes.
  console.send_undecipherable(5);
  console.send_odd_size(3);
  EXPECT_TRUE(step_until(loop, 200,
                         [&] {
                           const auto s = link.status();
                           return s.decryptErrors == 5 && s.unknownSizes == 3;
                         }))
      << link.status().decryptErrors << " " << link.status().unknownSizes;
  EXPECT_EQ(link.status().state, ConnectionState::CONNECTED);

  // Another loopback address is not the console.
  auto stranger = platform::system_udp_sockets().open_udp({IpAddress::v4(127, 0, 0, 2), 0});
  ASSERT_TRUE(stranger);
  const std::uint8_t byte = 1;
  ASSERT_TRUE((*stranger)->send_to({&byte, 1}, {kLoopback, status.localPort}));
  EXPECT_TRUE(step_until(loop, 100, [&] { return link.status().ignoredPackets == 1; }));

  // The fake falls silent: 3 s after the last packet the link reports the loss.
  console.set_silent(true);
  int quiet_steps = 0;
  for (int i = 0; i < 500 && quiet_steps < 31; ++i) quiet_steps = loop.step() ? 0 : quiet_steps + 1;
  status = link.status();
  EXPECT_EQ(status.state, ConnectionState::CONNECTION_LOST);
  EXPECT_EQ(status.messageKey, "conn.msg.lost");
  EXPECT_TRUE(link.is_open()) << "auto-reconnect keeps the link open";

  link.set_auto_reconnect(false);
  loop.step();
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link.status().messageKey, "conn.msg.lostClosed");
}

TEST(Gt7Loopback, ConsoleWithEveryLayoutStreamsCAtOnce) {
  varnell_test::FakeConsole console("AB~C");
  EngineLoop loop(console.port());
  loop.link().connect(loop.options, true);
  ASSERT_TRUE(step_until(loop, 100, [&] { return loop.good > 0; }));
  const auto status = loop.link().status();
  EXPECT_EQ(status.state, ConnectionState::PACKETS_RECEIVED);
  EXPECT_EQ(status.packetType, PacketType::C);
}

TEST(Gt7Loopback, BusyLocalPortIsReported) {
  log::Capture capture;
  varnell_test::FakeConsole console("AB~C");
  EngineLoop first(console.port());
  first.link().connect(first.options, true);
  ASSERT_TRUE(first.link().is_open());
  EngineLoop second(console.port());
  second.options.local_port = first.link().status().localPort;
  second.link().connect(second.options, false);
  EXPECT_FALSE(second.link().is_open());
  const auto status = second.link().status();
  EXPECT_EQ(status.state, ConnectionState::UDP_PORT_BUSY);
  EXPECT_EQ(status.messageKey, "conn.msg.portBusy");
}

}  // namespace
}  // namespace varnell_core::gt7::udp
