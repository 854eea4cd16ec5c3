// The UDP source over scripted sockets and a manual clock: opening, the sender filter, the
// recognisers, the request conversation, the read limits and the status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "game_datagrams.h"
#include "games/ac/demo/ac_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/source/game_source.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/udp/fake_network.h"
#include "support/manual_clock.h"

namespace varnell_core::games::source {
namespace {

using namespace std::chrono_literals;
using platform::IpAddress;
using platform::SocketErrorKind;
using varnell_test::datagram_from;
using varnell_test::f1_motion;
using varnell_test::forza_datagram;

// A private address, as the peer has to be one. The request tests use it as the PC that runs the
// game.
const IpAddress kPc = IpAddress::v4(192, 168, 1, 20);

// clock, net and sockets build on each other in this order, and a source points into the rig, so
// the rig has to live longer than the source.
struct UdpSourceRig {
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net{clock};
  varnell_test::FakeSockets sockets{net};
  SourceEnvironment env() {
    SourceEnvironment e;
    e.clock = &clock;
    e.sockets = &sockets;
    // No mapping is ever found, so what these tests see comes from the datagrams alone.
    e.open_map = [](std::string_view) { return nullptr; };
    return e;
  }
  UdpGameSource open(model::GameId game, std::optional<IpAddress> ip = std::nullopt) {
    auto source = open_game_source(game, std::nullopt, ip, env());
    EXPECT_TRUE(source.ok());
    return std::move(std::get<UdpGameSource>(*source));
  }
};

TEST(OpenGameSource, FailuresGiveTheirMessageKeys) {
  struct Case {
    model::GameId game;
    std::optional<IpAddress> ip;
    // When set, the fake network fails to open a socket with this error; otherwise opening works
    // and the failure has to come from the arguments.
    std::optional<SocketErrorKind> open_error;
    const char* key;
  } cases[] = {
      {model::GameId::Ac, std::nullopt, std::nullopt, "conn.msg.pcIpRequired"},
      {model::GameId::Ac, IpAddress::v4(8, 8, 8, 8), std::nullopt, "conn.msg.pcIpRequired"},
      {model::GameId::F1, std::nullopt, SocketErrorKind::AddressInUse, "conn.msg.portBusy"},
      {model::GameId::Ams2, std::nullopt, SocketErrorKind::Other, "conn.msg.socketError"},
      {model::GameId::Gt7, std::nullopt, std::nullopt, "conn.msg.socketError"},
  };
  // Ac has to know which PC to ask, and a public address is turned down with the same key as a
  // missing one. A busy port has its own key and other socket errors share one. Gt7 fails without
  // a socket error, as this function does not open it.
  for (const Case& c : cases) {
    UdpSourceRig rig;
    if (c.open_error) rig.net.open_error = platform::SocketError{*c.open_error, "x"};
    auto source = open_game_source(c.game, std::nullopt, c.ip, rig.env());
    ASSERT_FALSE(source.ok()) << c.key;
    // The result carries the message key itself; the socket's own text "x" does not get into it.
    EXPECT_EQ(source.error(), c.key);
  }
}

TEST(OpenGameSource, ListeningGamesBindTheirPortOrTheGivenOne) {
  struct Case {
    model::GameId game;
    // Without a value the game's usual port is bound; a given port replaces it, as 30000 does
    // 20777.
    std::optional<std::uint16_t> port;
    std::uint16_t bound;
  } cases[] = {{model::GameId::F1, std::nullopt, 20777}, {model::GameId::Forza, std::nullopt, 5300},
               {model::GameId::Fh, std::nullopt, 5300},  {model::GameId::Ams2, std::nullopt, 5606},
               {model::GameId::F1, 30000, 30000},        {model::GameId::Ams2, 6000, 6000}};
  for (const Case& c : cases) {
    UdpSourceRig rig;
    auto source = open_game_source(c.game, c.port, std::nullopt, rig.env());
    ASSERT_TRUE(source.ok());
    // Stops the test here if nothing was bound, since the next line reads the first entry.
    ASSERT_EQ(rig.net.binds.size(), 1u);
    EXPECT_EQ(rig.net.binds[0].port, c.bound);
    // Limits how long a poll can wait when nothing arrives.
    EXPECT_EQ(rig.net.receive_timeout, 5ms);
    EXPECT_TRUE(rig.net.broadcast);
    EXPECT_EQ(std::get<UdpGameSource>(*source).local_port, c.bound);
  }
}

TEST(AcRequestMode, HandshakeSubscribeAndRenewedHandshake) {
  UdpSourceRig rig;
  auto source = rig.open(model::GameId::Ac, kPc);
  EXPECT_EQ(rig.net.binds[0].port, 0);  // any free port
  // Nothing has been received yet, so the first poll has to open the conversation itself.
  poll_udp_source(source);
  ASSERT_EQ(rig.net.sent.size(), 1u);
  // Three little-endian 32-bit values: 1, 1 and the operation. The operation starts at byte 8,
  // where 0 asks for a handshake and 1 subscribes; the checks below look at that byte.
  EXPECT_EQ(rig.net.sent[0].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rig.net.sent[0].to, (platform::SocketAddress{kPc, 9996}));

  rig.net.inbox.push_back(
      datagram_from(kPc, ac::demo::encode_demo_ac_handshake("car", "me", "track", ""), 9996));
  // The answer arrives at 10 ms, and the silence measured below counts from then, not from the
  // first request.
  rig.clock.advance(10ms);
  poll_udp_source(source);
  ASSERT_EQ(rig.net.sent.size(), 2u);
  EXPECT_EQ(rig.net.sent[1].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  poll_udp_source(source);
  EXPECT_EQ(rig.net.sent.size(), 2u) << "one subscribe per handshake";

  rig.clock.advance(2000ms);  // exactly 2,000 ms of silence: not yet
  poll_udp_source(source);
  EXPECT_EQ(rig.net.sent.size(), 2u);
  // Now at 2,011 ms, which is 2,001 ms after the answer, so the game is taken to have gone and the
  // conversation starts over.
  rig.clock.advance(1ms);
  poll_udp_source(source);
  ASSERT_EQ(rig.net.sent.size(), 3u);
  EXPECT_EQ(rig.net.sent[2].bytes[8], 0) << "a new handshake";
  rig.clock.advance(1000ms);  // one second exactly since it: not yet
  poll_udp_source(source);
  EXPECT_EQ(rig.net.sent.size(), 3u);
  // The repeated handshake went out at 2,011 ms. At 3,011 ms it is too early for another, at 3,012
  // ms it is sent. Without this pause each poll would send one while the game is away.
  rig.clock.advance(1ms);
  poll_udp_source(source);
  EXPECT_EQ(rig.net.sent.size(), 4u);
  // The next answer is followed by a new subscribe request.
  rig.net.inbox.push_back(
      datagram_from(kPc, ac::demo::encode_demo_ac_handshake("car", "me", "track", ""), 9996));
  // The answer is read and the subscribe request sent within the same poll, with no need for the
  // clock to move.
  poll_udp_source(source);
  ASSERT_EQ(rig.net.sent.size(), 5u);
  EXPECT_EQ(rig.net.sent[4].bytes[8], 1);
}

TEST(UdpSource, SenderFilterAndPeerCheck) {
  const auto car = ac::demo::encode_demo_ac_packet(games::demo_car::demo_step_at(1))[0];
  struct Case {
    IpAddress from;
    std::uint16_t port;
    // Two checks in a row: the sender has to be on a private network, and it has to be the chosen
    // peer. The peer is compared by IP alone, so a different port still passes.
    bool accepted;
  } cases[] = {
      {IpAddress::v4(8, 8, 8, 8), 9996, false},
      {IpAddress::v4(192, 168, 1, 21), 9996, false},  // another private PC than the peer
      {kPc, 50000, true},                             // the peer's IP on another port
  };
  for (const Case& c : cases) {
    UdpSourceRig rig;
    auto source = rig.open(model::GameId::Ac, kPc);
    rig.net.inbox.push_back(datagram_from(c.from, car, c.port));
    const auto frames = poll_udp_source(source);
    // One datagram is sent, so it has to show up in exactly one of the two counters.
    EXPECT_EQ(source.accepted, c.accepted ? 1u : 0u) << platform::ip_text(c.from);
    EXPECT_EQ(source.ignored, c.accepted ? 0u : 1u);
    EXPECT_EQ(frames.size(), c.accepted ? 1u : 0u);
  }
}

TEST(SenderAllowed, PrivateLoopbackAndLinkLocalOnly) {
  // Sets the first two bytes and the last one and leaves the others zero, so (0, 0, 1) is the IPv6
  // loopback address and (0xfe, 0x80, 1) a link-local one.
  auto v6 = [](std::uint8_t a, std::uint8_t b, std::uint8_t last) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = a;
    bytes[1] = b;
    bytes[15] = last;
    return IpAddress::v6(bytes);
  };
  struct Case {
    IpAddress ip;
    // The pairs sit on the edges of the ranges. The private 172 block ends at 172.31, so 172.32 is
    // refused. The link-local IPv6 range ends before 0xfe 0xc0, and the unique local range takes
    // in both 0xfc and 0xfd.
    bool allowed;
  } cases[] = {{IpAddress::v4(10, 1, 2, 3), true},
               {IpAddress::v4(127, 0, 0, 9), true},
               {IpAddress::v4(169, 254, 0, 1), true},
               {IpAddress::v4(172, 31, 0, 1), true},
               {IpAddress::v4(172, 32, 0, 1), false},
               {IpAddress::v4(192, 168, 9, 9), true},
               {IpAddress::v4(8, 8, 8, 8), false},
               {v6(0, 0, 1), true},
               {v6(0, 0, 2), false},
               {v6(0xfc, 0, 5), true},
               {v6(0xfd, 0x12, 5), true},
               {v6(0xfe, 0x80, 1), true},
               {v6(0xfe, 0xc0, 1), false},
               {v6(0x20, 0x01, 1), false}};
  for (const Case& c : cases) EXPECT_EQ(sender_allowed(c.ip), c.allowed) << platform::ip_text(c.ip);
}

TEST(GamePacketAccepted, RecogniserBoundaries) {
  // A car packet is known by three things: its size of 328 bytes, the letter 'a' at byte 0 and its
  // own size at byte 4.
  auto ac_car = std::vector<std::uint8_t>(328, 0);
  ac_car[0] = 'a';
  gt7::protocol::raw::store_le<std::uint32_t>(ac_car.data() + 4, 328);
  // Differs from the good packet in the first byte only, so a refusal can have no other cause.
  auto ac_car_wrong = ac_car;
  ac_car_wrong[0] = 'b';
  // Zero at byte 10 is packet type 0, the telemetry, so the right size is all this one needs.
  auto ams2_telemetry = std::vector<std::uint8_t>(559, 0);
  struct Case {
    const char* name;
    model::GameId game;
    std::vector<std::uint8_t> bytes;
    // What the edges show: an F1 motion packet has to be exactly 1349 bytes, and 6 bytes end
    // before the packet id at byte 6. A Forza timestamp has to be at least 0 and below 30000. 324
    // bytes pass for both Forza and Fh, while 331 pass for Forza but not for Fh. Acc refuses even
    // a valid F1 packet, as its frames come from shared memory.
    bool accepted;
  } cases[] = {
      {"f1 motion 1348", model::GameId::F1, f1_motion(1348), false},
      {"f1 motion 1349", model::GameId::F1, f1_motion(1349), true},
      {"f1 6 bytes", model::GameId::F1, f1_motion(6), false},
      {"forza 331 at 30000", model::GameId::Forza, forza_datagram(331, 30000), false},
      {"forza 331 at 29999", model::GameId::Forza, forza_datagram(331, 29999), true},
      {"forza negative time", model::GameId::Forza, forza_datagram(232, -1), false},
      {"forza 324", model::GameId::Forza, forza_datagram(324, 1), true},
      {"horizon 324", model::GameId::Fh, forza_datagram(324, 1), true},
      {"horizon 331", model::GameId::Fh, forza_datagram(331, 1), false},
      {"ac car info", model::GameId::Ac, ac_car, true},
      {"ac car info without 'a'", model::GameId::Ac, ac_car_wrong, false},
      {"ac handshake answer", model::GameId::Ac, std::vector<std::uint8_t>(408), true},
      {"ams2 telemetry 559", model::GameId::Ams2, ams2_telemetry, true},
      {"ams2 11 bytes", model::GameId::Ams2, std::vector<std::uint8_t>(11), false},
      {"acc never", model::GameId::Acc, f1_motion(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game_packet_accepted(c.game, c.bytes), c.accepted) << c.name;
}

TEST(UdpSource, StatusAgesAtTheThreeSecondBoundary) {
  UdpSourceRig rig;
  auto source = rig.open(model::GameId::Forza);
  auto status = udp_source_status(source);
  EXPECT_EQ(status.state, model::ConnectionState::WAITING_FOR_GAME);
  EXPECT_EQ(status.messageKey, "conn.msg.waitingGame");
  // No age at all before the first packet, rather than 0, which would look like one that has just
  // arrived.
  EXPECT_FALSE(status.lastPacketAgeMs);
  EXPECT_EQ(status.source, model::StatusSource::Live);
  EXPECT_EQ(status.game, model::GameId::Forza);
  EXPECT_EQ(status.localPort, 5300);
  EXPECT_FALSE(status.psIp);

  rig.net.inbox.push_back(
      datagram_from(IpAddress::v4(192, 168, 1, 5), forza_datagram(331, 1), 1234));
  poll_udp_source(source);
  // The limit is inclusive: 3,000 ms still counts as connected, and the 1 ms added below makes it
  // lost.
  rig.clock.advance(3000ms);
  status = udp_source_status(source);
  EXPECT_EQ(status.state, model::ConnectionState::CONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.receivingGame");
  EXPECT_EQ(status.lastPacketAgeMs, 3000u);
  EXPECT_EQ(status.packetsReceived, 1u);
  rig.clock.advance(1ms);
  // The state is worked out from the clock when it is asked for; no poll is needed between the two
  // calls for it to change.
  status = udp_source_status(source);
  EXPECT_EQ(status.state, model::ConnectionState::CONNECTION_LOST);
  EXPECT_EQ(status.messageKey, "conn.msg.lostGame");
}

TEST(UdpSource, ReadsAtMost256DatagramsPerPoll) {
  UdpSourceRig rig;
  auto source = rig.open(model::GameId::Forza);
  // The same packet can be sent 300 times because each accepted Forza packet gives a frame,
  // repeated or not.
  const auto packets = forza::demo::encode_demo_forza_packet(games::demo_car::demo_step_at(1));
  for (int i = 0; i < 300; ++i)
    rig.net.inbox.push_back(datagram_from(IpAddress::v4(10, 0, 0, 2), packets[0], 1));
  // The limit keeps a flood of datagrams from holding the caller in one poll. The other 300 - 256
  // = 44 stay queued for the next.
  EXPECT_EQ(poll_udp_source(source).size(), 256u);
  EXPECT_EQ(rig.net.inbox.size(), 44u);
  // Left non-blocking, the next poll would return at once instead of waiting for its first
  // datagram, and a loop around it would spin.
  EXPECT_FALSE(rig.net.nonblocking) << "blocking again after the poll";
  EXPECT_EQ(poll_udp_source(source).size(), 44u);
  EXPECT_EQ(source.accepted, 300u);
}

TEST(UdpSource, OnlyTheFirstReceiveBlocks) {
  UdpSourceRig rig;
  auto source = rig.open(model::GameId::F1);
  // One demo step is several datagrams, which gives the poll more to read after the first.
  for (auto& d : f1::demo::encode_demo_f1_packets(games::demo_car::demo_step_at(1)))
    rig.net.inbox.push_back(datagram_from(IpAddress::v4(127, 0, 0, 1), d, 1));
  const auto frames = poll_udp_source(source);
  // The first receive may wait for the timeout; the ones after it just empty the queue. The poll
  // below finds nothing and still makes its one blocking read, which brings the count to 2.
  EXPECT_EQ(rig.net.blocking_reads, 1);
  EXPECT_FALSE(frames.empty());
  EXPECT_TRUE(poll_udp_source(source).empty()) << "nothing waiting";
  EXPECT_EQ(rig.net.blocking_reads, 2);
}

TEST(UdpSource, RefusedConnectionsAreSkippedOtherErrorsEndThePoll) {
  UdpSourceRig rig;
  auto source = rig.open(model::GameId::Forza);
  const auto packet = forza_datagram(331, 1);
  // The queue holds a refused connection, a packet, another error and a second packet. The refusal
  // is skipped, so the first poll reaches the packet behind it, then stops at the other error with
  // the second packet still waiting.
  rig.net.inbox.push_back(varnell_test::receive_error(SocketErrorKind::ConnectionRefused));
  rig.net.inbox.push_back(datagram_from(IpAddress::v4(10, 0, 0, 2), packet, 1));
  rig.net.inbox.push_back(varnell_test::receive_error(SocketErrorKind::Other));
  rig.net.inbox.push_back(datagram_from(IpAddress::v4(10, 0, 0, 2), packet, 1));
  poll_udp_source(source);
  EXPECT_EQ(source.accepted, 1u);
  // Picks up the packet left behind the error, without reopening the source.
  poll_udp_source(source);
  EXPECT_EQ(source.accepted, 2u) << "the source stays usable";
}

}  // namespace
}  // namespace varnell_core::games::source
