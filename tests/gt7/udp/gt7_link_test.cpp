/*
 * Drives the console link through connecting, searching, losing the console and reopening, with
 * scripted sockets and a manual clock, so no test waits in real time. Each step polls the link,
 * reports every datagram back as a good packet or a failure, and then ends the step, which is
 * where the link may close. Time moves only when a test advances the clock, so retry delays can be
 * checked to the nearest step. Many tests count the binds on the link's own port to tell a
 * reopened socket from one that was kept.
 */
#include "gt7/udp/gt7_link.h"

#include <gtest/gtest.h>

#include "gt7_test_support.h"
#include "log/log.h"

namespace varnell_core::gt7::udp {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;
using model::ConnectionState;
using platform::IpAddress;
using platform::SocketErrorKind;
using varnell_test::datagram_from;
using varnell_test::Gt7Rig;
using varnell_test::kConsole;
using varnell_test::receive_error;
using varnell_test::with_console;
using namespace std::chrono_literals;

// One engine step as the engine runs it; every datagram counts as a good B packet unless
// its first byte is 0 (undecipherable).
std::vector<std::string> step(Gt7Rig& rig, Gt7Link& link,
                              std::optional<Gt7Closed>* closed = nullptr) {
  std::vector<std::string> found;
  for (const auto& d : link.poll()) {
    if (d.bytes.empty() || d.bytes[0] == 0) {
      link.note_failure();
      continue;
    }
    // Returns a console address only when this packet completes a search; further packets from the
    // same console return nothing.
    if (auto console = link.note_packet(PacketType::B, rig.next_id++, d.sender, false))
      found.push_back(*console);
  }
  // Comes after all datagrams of the poll have been reported, so the link judges the step with its
  // packets and failures already counted.
  auto ended = link.end_step();
  // Written only when the step closed something, so a later quiet step does not erase a result the
  // caller has yet to read.
  if (closed && ended) *closed = std::move(ended);
  return found;
}

// Sockets bound for the link (the search's default-address probes bind port 0).
std::size_t link_binds(const Gt7Rig& rig) {
  std::size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const auto& bind : rig.net.binds) n += bind.port == kGt7LocalPort;
  return n;
}

// Moves the clock before each step, so the last step runs exactly at the end of the period: 2900ms
// means 29 steps, the first at 100ms and the last at 2900ms.
void run(Gt7Rig& rig, Gt7Link& link, std::chrono::milliseconds length) {
  for (auto end = rig.clock.elapsed() + length; rig.clock.elapsed() < end;) {
    rig.clock.advance(100ms);
    step(rig, link);
  }
}

TEST(Gt7Link, IdleUntilConnected) {
  Gt7Rig rig;
  Gt7Link link(rig.env());
  EXPECT_FALSE(link.is_open());
  EXPECT_TRUE(link.poll().empty());
  const auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.idle");
  EXPECT_EQ(status.requested, std::nullopt);
}

// The failed open at time zero is the first bind. After 2900ms there is still one, and the step at
// 3000ms makes the second, which succeeds because the error was removed in between.
TEST(Gt7Link, PortBusyIsRetriedEveryThreeSecondsWithAutoReconnect) {
  log::Capture capture;
  Gt7Rig rig;
  rig.net.open_error = platform::SocketError{SocketErrorKind::AddressInUse, "in use"};
  Gt7Link link(rig.env());
  link.connect(with_console(), true);
  auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::UDP_PORT_BUSY);
  EXPECT_EQ(status.messageKey, "conn.msg.portBusy");
  EXPECT_EQ(status.lastError, std::nullopt);
  // The requested console stays in the status although no socket is open, since the retry will
  // need it.
  EXPECT_EQ(status.psIp, "192.168.1.30");
  run(rig, link, 2900ms);
  EXPECT_EQ(link_binds(rig), 1u);
  rig.net.open_error.reset();  // the other program let go of the port
  run(rig, link, 100ms);
  EXPECT_EQ(link_binds(rig), 2u);
  EXPECT_TRUE(link.is_open());
  EXPECT_EQ(link.status().state, ConnectionState::CONNECTING);
}

TEST(Gt7Link, FailedOpenWithoutAutoReconnectStays) {
  log::Capture capture;
  Gt7Rig rig;
  rig.net.open_error = platform::SocketError{SocketErrorKind::Other, "Permission denied"};
  Gt7Link link(rig.env());
  link.connect(with_console(), false);
  const auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.socketError");
  EXPECT_EQ(status.lastError, std::nullopt) << "the log has the error";
  EXPECT_EQ(capture.messages("varnell_core::gt7::udp", log::Level::Warn),
            std::vector<std::string>{"cannot open UDP 33740: Permission denied"});
  rig.net.open_error.reset();
  // Ten seconds is well past the three-second retry delay, and the port could be opened by now, so
  // a bind count of 1 shows that no retry was planned.
  run(rig, link, 10s);
  EXPECT_EQ(link_binds(rig), 1u);
  EXPECT_FALSE(link.is_open());
}

// With no console address, connect starts a search. A search that cannot open its socket is
// dropped even though automatic reconnection is on, so the bind count stays at 1.
TEST(Gt7Link, FailedSearchIsNotRetriedEvenWithAutoReconnect) {
  log::Capture capture;
  Gt7Rig rig;
  rig.net.open_error = platform::SocketError{SocketErrorKind::AddressInUse, "in use"};
  Gt7Link link(rig.env());
  // The call still reports success: the failed open is visible in the link's state, not in the
  // return value.
  ASSERT_TRUE(link.connect({}, true));
  EXPECT_EQ(link.status().psIp, std::nullopt);
  rig.net.open_error.reset();
  run(rig, link, 10s);
  EXPECT_EQ(link_binds(rig), 1u);
  EXPECT_FALSE(link.is_open());
}

TEST(Gt7Link, SearchGivenUpClosesTheSource) {
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.find_playstation(with_console(), true);  // not open: opens without a console address
  ASSERT_TRUE(link.is_open());
  EXPECT_TRUE(link.status().discovering);
  // The search has ended by 20.1 seconds. Automatic reconnection was requested, but giving up
  // closes the source all the same.
  run(rig, link, 20100ms);
  EXPECT_FALSE(link.is_open());
  const auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.notFound");
  EXPECT_FALSE(status.discovering);
  // The scripted network counts sockets that are still alive, so zero shows that the socket was
  // released and not merely marked as closed.
  EXPECT_EQ(rig.net.open_sockets, 0);
}

TEST(Gt7Link, FoundConsoleIsAnnouncedOnce) {
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.find_playstation({}, true);
  // Both datagrams are read in the same poll. The first ends the search and is announced, and the
  // second comes from a console already known, so the list holds one entry.
  rig.net.inbox = {datagram_from(IpAddress::v4(10, 0, 0, 7)),
                   datagram_from(IpAddress::v4(10, 0, 0, 7))};
  EXPECT_EQ(step(rig, link), std::vector<std::string>{"10.0.0.7"});
  EXPECT_EQ(link.status().psIp, "10.0.0.7");
  EXPECT_FALSE(link.status().discovering);
}

TEST(Gt7Link, FindPlayStationOnAnOpenSourceSearchesAgain) {
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.connect(with_console(), true);
  link.find_playstation({}, true);
  EXPECT_EQ(link_binds(rig), 1u) << "same socket";
  EXPECT_TRUE(link.status().discovering);
  // A new search drops the console connected before, so the status does not show an address that
  // is no longer in use.
  EXPECT_EQ(link.status().psIp, std::nullopt);
}

// The 50th socket error closes the link. The errors take no clock time, so the one-second wait
// starts at the moment of closing: at 900ms the link is still closed, and at 1000ms it opens
// again.
TEST(Gt7Link, FiftySocketErrorsReopenOneSecondLaterWithTheSameConsole) {
  log::Capture capture;
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.connect(with_console(), true);
  for (int i = 0; i < 49; ++i)
    rig.net.inbox.push_back(receive_error(SocketErrorKind::Other, "boom"));
  for (int i = 0; i < 49; ++i) step(rig, link);  // one error ends each poll's reads
  EXPECT_TRUE(link.is_open()) << "49 are not enough";
  rig.net.inbox.push_back(receive_error(SocketErrorKind::Other, "boom"));
  step(rig, link);
  EXPECT_FALSE(link.is_open());
  auto status = link.status();
  EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.socketError");
  EXPECT_EQ(status.lastError, "boom");
  rig.clock.advance(900ms);
  step(rig, link);
  EXPECT_FALSE(link.is_open());
  rig.clock.advance(100ms);
  // Forgets the heartbeats of the first connection, so the single B found below must come from the
  // reopened socket and shows that both console and packet type were kept.
  rig.net.sent.clear();
  step(rig, link);
  ASSERT_TRUE(link.is_open());
  EXPECT_EQ(link_binds(rig), 2u);
  EXPECT_EQ(rig.net.heartbeats_to(kConsole), "B");
  EXPECT_FALSE(capture.messages("varnell_core::gt7::udp", log::Level::Warn).empty());
}

// The same 50 errors during a search leave no console to return to. The link then stays closed
// despite automatic reconnection, and five further seconds add no bind.
TEST(Gt7Link, SocketErrorsWithoutAConsoleStop) {
  log::Capture capture;
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.find_playstation({}, true);
  for (int i = 0; i < 50; ++i) {
    rig.net.inbox.push_back(receive_error(SocketErrorKind::Other, "boom"));
    step(rig, link);
  }
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link.status().messageKey, "conn.msg.socketError");
  run(rig, link, 5s);
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link_binds(rig), 1u);
}

// One packet makes the connection, then three seconds pass in silence. With automatic reconnection
// the socket stays open and the state reports the loss; without it the same silence closes the
// link.
TEST(Gt7Link, LostConnectionClosesOnlyWithoutAutoReconnect) {
  for (bool auto_reconnect : {true, false}) {
    Gt7Rig rig;
    Gt7Link link(rig.env());
    link.connect(with_console(), auto_reconnect);
    rig.net.inbox = {datagram_from(kConsole)};
    step(rig, link);
    run(rig, link, 3s);
    if (auto_reconnect) {
      EXPECT_TRUE(link.is_open());
      EXPECT_EQ(link.status().state, ConnectionState::CONNECTION_LOST);
      EXPECT_EQ(link.status().messageKey, "conn.msg.lost");
    } else {
      EXPECT_FALSE(link.is_open());
      const auto status = link.status();
      EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
      EXPECT_EQ(status.messageKey, "conn.msg.lostClosed");
      EXPECT_EQ(status.packetsReceived, 1u) << "the last counters stay visible";
    }
  }
}

// The engine sends its notices and logs from what the step closed.
TEST(Gt7Link, EndStepSaysWhatItClosed) {
  {
    Gt7Rig rig;
    Gt7Link link(rig.env());
    link.find_playstation({}, true);
    std::optional<Gt7Closed> closed;
    // Loops by hand because run() does not pass on what a step closed. It stops at the first
    // closing, within the same 20.1 seconds as the search test above.
    for (auto end = rig.clock.elapsed() + 20100ms; rig.clock.elapsed() < end && !closed;) {
      rig.clock.advance(100ms);
      step(rig, link, &closed);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, Gt7CloseReason::SearchGivenUp);
    // The search never found a console, so the report has none to name.
    EXPECT_EQ(closed->console, std::nullopt);
  }
  {
    Gt7Rig rig;
    Gt7Link link(rig.env());
    link.connect(with_console(), true);
    std::optional<Gt7Closed> closed;
    for (int i = 0; i < 50; ++i) {
      rig.net.inbox.push_back(receive_error(SocketErrorKind::Other, "boom"));
      step(rig, link, &closed);
      // Checked after each error, so closing too early fails as well: only the 50th, at index 49,
      // may produce a report.
      EXPECT_EQ(closed.has_value(), i == 49) << i;
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, Gt7CloseReason::SocketErrors);
    // The report carries the console and the last error text itself, so the caller need not ask
    // the link, which is already closed.
    EXPECT_EQ(closed->console, kConsole);
    EXPECT_EQ(closed->last_error, "boom");
  }
  {
    Gt7Rig rig;
    Gt7Link link(rig.env());
    link.connect(with_console(), false);
    rig.net.inbox = {datagram_from(kConsole)};
    std::optional<Gt7Closed> closed;
    step(rig, link, &closed);
    EXPECT_FALSE(closed) << "connected";
    // At most 30 steps of 100ms, so the loss must be noticed within three seconds of the only
    // packet.
    for (int i = 0; i < 30 && !closed; ++i) {
      rig.clock.advance(100ms);
      step(rig, link, &closed);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, Gt7CloseReason::LostClosed);
  }
}

TEST(Gt7Link, UndecipherableDatagramsAreCounted) {
  Gt7Rig rig;
  Gt7Link link(rig.env());
  link.connect(with_console(), true);
  // A first byte of zero makes step() report a failure. All 31 datagrams are read in a single
  // poll, and with no good packet among them they are enough to change the state.
  for (int i = 0; i < 31; ++i) rig.net.inbox.push_back(datagram_from(kConsole, {0}));
  step(rig, link);
  const auto status = link.status();
  EXPECT_EQ(status.decryptErrors, 31u);
  EXPECT_EQ(status.state, ConnectionState::DECRYPTION_ERROR);
}

// The busy port has planned a retry for three seconds later. Closing must cancel it: the port is
// free again and five seconds pass, yet the link stays closed and its message is back to idle
// instead of port busy.
TEST(Gt7Link, CloseCancelsAPendingRetry) {
  log::Capture capture;
  Gt7Rig rig;
  rig.net.open_error = platform::SocketError{SocketErrorKind::AddressInUse, "in use"};
  Gt7Link link(rig.env());
  link.connect(with_console(), true);
  link.close();
  rig.net.open_error.reset();
  run(rig, link, 5s);
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link.status().messageKey, "conn.msg.idle");
}

}  // namespace
}  // namespace varnell_core::gt7::udp
