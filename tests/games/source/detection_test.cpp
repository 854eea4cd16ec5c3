// Game detection over per-port scripted sockets, in-memory mappings and a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "game_datagrams.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/source/game_detector.h"
#include "gt7/protocol/raw/byte_order.h"
#include "log/log.h"
#include "memory_maps.h"
#include "support/manual_clock.h"

namespace varnell_core::games::source {
namespace {

using platform::IpAddress;
using platform::SocketAddress;
using platform::SocketError;
using platform::SocketErrorKind;
using varnell_test::f1_motion;
using varnell_test::forza_datagram;

// Sockets with one inbox per bound port; some ports taken by another program.
struct PortNetwork final : platform::UdpSocketFactory {
  // Keyed by port, so a datagram reaches only the socket bound to the port it was sent to.
  std::map<std::uint16_t, std::deque<std::pair<std::vector<std::uint8_t>, SocketAddress>>> inbox;
  std::set<std::uint16_t> taken;
  // Sockets alive right now: the constructor adds one and the destructor takes one off, which lets
  // a test see whether a socket was closed or handed on.
  int open = 0;

  struct Socket final : platform::UdpSocket {
    // Keeps a reference to the network, so the network has to outlive its sockets. The tests
    // declare the rig before the detector and the source for that reason.
    Socket(PortNetwork& n, std::uint16_t p) : net(n), port(p) { ++net.open; }
    ~Socket() override { --net.open; }
    Status<SocketError> set_receive_timeout(std::chrono::milliseconds) override { return Unit{}; }
    Status<SocketError> set_broadcast(bool) override { return Unit{}; }
    Status<SocketError> set_nonblocking(bool) override { return Unit{}; }
    Result<std::size_t, SocketError> send_to(std::span<const std::uint8_t> b,
                                             const SocketAddress&) override {
      return b.size();
    }
    Result<platform::ReceivedDatagram, SocketError> receive_from(
        std::span<std::uint8_t> buffer) override {
      // Indexing creates an empty queue for a port that was never sent anything, which then reads
      // as a timeout.
      auto& q = net.inbox[port];
      // Reported at once without waiting, so an empty port costs the test no real time.
      if (q.empty()) return fail(SocketError{SocketErrorKind::WouldBlock, "timed out"});
      // The pair is moved out before pop_front destroys the element it lived in.
      auto [bytes, sender] = std::move(q.front());
      q.pop_front();
      // A datagram longer than the buffer is cut and its rest is lost, and the size returned is
      // the number of bytes copied.
      const std::size_t n = std::min(bytes.size(), buffer.size());
      std::copy_n(bytes.begin(), n, buffer.begin());
      return platform::ReceivedDatagram{n, sender};
    }
    Status<SocketError> connect(const SocketAddress&) override { return Unit{}; }
    Result<SocketAddress, SocketError> local_address() override {
      return SocketAddress{IpAddress::v4(0), port};
    }
    PortNetwork& net;
    std::uint16_t port;
  };

  Result<std::unique_ptr<platform::UdpSocket>, SocketError> open_udp(
      const SocketAddress& at) override {
    // Looked up at opening time only, so adding a port later does not disturb a socket that is
    // already bound.
    if (taken.count(at.port))
      return fail(
          SocketError{SocketErrorKind::AddressInUse, "Address already in use (os error 98)"});
    return std::unique_ptr<platform::UdpSocket>(std::make_unique<Socket>(*this, at.port));
  }
  void send(std::uint16_t port, std::vector<std::uint8_t> bytes, IpAddress from) {
    inbox[port].emplace_back(std::move(bytes), SocketAddress{from, 50000});
  }
};

struct DetectionRig {
  varnell_test::ManualClock clock;
  PortNetwork net;
  varnell_test::MemoryMaps maps;
  SourceEnvironment env() {
    SourceEnvironment e;
    e.clock = &clock;
    e.sockets = &net;
    e.open_map = maps.opener();
    return e;
  }
};

TEST(GameDetection, AnF1DatagramGivesAnF1SourceOwningThatSocket) {
  DetectionRig rig;
  // Two ports are passed but three sockets open: the third is the Ams2 port 5606, which the
  // busy-port test names.
  auto detector = open_detection_sockets(20777, 5300, rig.env());
  ASSERT_EQ(detector.sockets.size(), 3u);
  rig.net.send(20777, f1_motion(), IpAddress::v4(192, 168, 1, 5));
  auto source = poll_game_detection(detector);
  ASSERT_TRUE(source);
  auto* udp = std::get_if<UdpGameSource>(&*source);
  ASSERT_TRUE(udp);
  EXPECT_EQ(udp->game, model::GameId::F1);
  EXPECT_EQ(udp->local_port, 20777);
  EXPECT_EQ(udp->accepted, 0u) << "the detecting datagram is not parsed";
  EXPECT_EQ(detector.sockets.size(), 2u);
  // The entry itself has to be gone, not just emptied, or the detector would go on reading a
  // socket it no longer owns.
  for (const auto& entry : detector.sockets) EXPECT_NE(entry.port, 20777);
  // Two sockets left in the detector and one moved into the source make 3; closing and rebinding
  // the port would risk losing it to another program.
  EXPECT_EQ(rig.net.open, 3) << "the socket lives on in the source";
}

TEST(GameDetection, DatagramsAreRecognisedInTheEntrysOrder) {
  // Content decides the game, not the port: 324 bytes gives Fh and 331 or 232 gives Forza on
  // whichever port they arrive, and an F1 packet on 5300 is still F1.
  struct Case {
    std::uint16_t port;
    std::vector<std::uint8_t> bytes;
    model::GameId game;
  } cases[] = {
      {5300, forza_datagram(324, 12.5F), model::GameId::Fh},
      {5300, forza_datagram(331, 12.5F), model::GameId::Forza},
      {5300, f1_motion(), model::GameId::F1},
      {20777, forza_datagram(324, 12.5F), model::GameId::Fh},
      {20777, forza_datagram(232, 12.5F), model::GameId::Forza},
  };
  for (const Case& c : cases) {
    DetectionRig rig;
    auto detector = open_detection_sockets(20777, 5300, rig.env());
    rig.net.send(c.port, c.bytes, IpAddress::v4(10, 0, 0, 7));
    auto source = poll_game_detection(detector);
    ASSERT_TRUE(source);
    EXPECT_EQ(game_source_game(*source), c.game) << c.port << " " << c.bytes.size();
    // The source stays on the port where the datagram came in, so the F1 case keeps 5300 instead
    // of moving to 20777.
    EXPECT_EQ(std::get<UdpGameSource>(*source).local_port, c.port);
  }
}

TEST(GameDetection, ForeignAndUnknownDatagramsAreIgnored) {
  DetectionRig rig;
  auto detector = open_detection_sockets(20777, 5300, rig.env());
  // Two different reasons to ignore: this one is a valid F1 packet from a public address, the next
  // comes from a private address but its 100 zero bytes match no game. Each adds one to the count.
  rig.net.send(20777, f1_motion(), IpAddress::v4(8, 8, 8, 8));
  rig.net.send(5300, std::vector<std::uint8_t>(100), IpAddress::v4(10, 0, 0, 7));
  EXPECT_FALSE(poll_game_detection(detector));
  EXPECT_EQ(detector.ignored, 2u);
  EXPECT_EQ(detection_status(detector).ignoredPackets, 2u);
}

TEST(GameDetection, ABusyPortIsReportedAndDetectionGoesOn) {
  DetectionRig rig;
  rig.net.taken.insert(5300);
  auto detector = open_detection_sockets(20777, 5300, rig.env());
  const auto status = detection_status(detector);
  EXPECT_EQ(status.state, model::ConnectionState::CONNECTING);
  EXPECT_EQ(status.messageKey, "conn.msg.detecting");
  EXPECT_TRUE(status.discovering);
  EXPECT_EQ(status.lastError, "Forza: UDP 5300 busy");
  // The busy 5300 is passed over in favour of a port that did open. With none open, as below, the
  // status gives 0.
  EXPECT_EQ(status.localPort, 20777);
  EXPECT_EQ(status.game, model::GameId::Gt7);
  // The first detector still holds its sockets, but the factory looks only at this set, so the
  // second detector fails on all three. The messages are joined in the order F1, Forza, Ams2.
  rig.net.taken = {20777, 5300, 5606};
  auto none = open_detection_sockets(20777, 5300, rig.env());
  EXPECT_EQ(detection_status(none).lastError,
            "F1: UDP 20777 busy, Forza: UDP 5300 busy, Ams2: UDP 5606 busy");
  EXPECT_EQ(detection_status(none).localPort, 0);
}

TEST(GameDetection, SharedMemoryGamesAreProbedOnceASecondAndNeedAFrame) {
  DetectionRig rig;
  std::vector<std::string> lines;
  const auto previous = log::set_sink([&](const log::Record& r) { lines.push_back(r.message); });
  auto pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, demo_car::demo_step_at(5));
  gt7::protocol::raw::store_le<std::int32_t>(pages.graphics.data() + 4, 0);  // off: no frame yet
  rig.maps.put("Local\\acpmf_physics", pages.physics);
  rig.maps.put("Local\\acpmf_graphics", pages.graphics);
  rig.maps.put("Local\\acpmf_static", pages.static_page);
  auto detector = open_detection_sockets(20777, 5300, rig.env());
  EXPECT_FALSE(poll_game_detection(detector)) << "mapped, but no frame";
  // Written into the mapped bytes, because put() took a copy and changing pages here would not
  // reach the detector. Status 2 is live, so the next probe can get a frame.
  gt7::protocol::raw::store_le<std::int32_t>(
      rig.maps.at("Local\\acpmf_graphics").bytes().data() + 4, 2);
  // 999 ms plus the 1 ms below makes exactly one second since the first probe, and that is enough
  // for the next.
  rig.clock.advance(std::chrono::milliseconds(999));
  EXPECT_FALSE(poll_game_detection(detector)) << "probed again only after a second";
  rig.clock.advance(std::chrono::milliseconds(1));
  auto source = poll_game_detection(detector);
  // Put back before the assertions: ASSERT_TRUE returns from the test on failure, and the sink
  // refers to the local lines.
  log::set_sink(previous);
  ASSERT_TRUE(source);
  EXPECT_EQ(game_source_game(*source), model::GameId::Acc);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "game detected: Acc (shared memory)"),
            lines.end());
}

TEST(GameDetection, AssettoCorsaIsFoundByItsStaticPage) {
  DetectionRig rig;
  // Same three mapping names as in the Acc test, so the names cannot tell the two games apart and
  // the page content has to.
  auto pages = acc::demo::build_demo_acc_pages(acc::AcLayout::Ac, demo_car::demo_step_at(5));
  rig.maps.put("Local\\acpmf_physics", pages.physics);
  rig.maps.put("Local\\acpmf_graphics", pages.graphics);
  rig.maps.put("Local\\acpmf_static", pages.static_page);
  auto detector = open_detection_sockets(20777, 5300, rig.env());
  auto source = poll_game_detection(detector);
  ASSERT_TRUE(source);
  EXPECT_EQ(game_source_game(*source), model::GameId::Ac);
  EXPECT_TRUE(std::holds_alternative<SharedMemoryGameSource>(*source));
}

}  // namespace
}  // namespace varnell_core::games::source
