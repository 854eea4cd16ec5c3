/*
 * Exercises the GT7 UDP link without a real socket or real time: opening, heartbeats, layout
 * choice, console search, sender filtering, packet statistics and connection states. The tests
 * build a Gt7Rig, open a source on its fake network, then move the manual clock and poll. Polling
 * only returns datagrams; the source learns that one was good or undecryptable when the caller
 * reports it through the note functions, which Gt7Rig::run does for good ones. Many results are
 * derived from the clock when a snapshot is taken, so advancing the clock without polling is
 * enough to change a state, while heartbeats that fall due need a poll.
 */
#include "gt7/udp/gt7_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gt7_test_support.h"

namespace varnell_core::gt7::udp {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;
using model::ConnectionState;
using platform::IpAddress;
using platform::SocketErrorKind;
using varnell_test::adapter;
using varnell_test::datagram_from;
using varnell_test::Gt7Rig;
using varnell_test::kConsole;
using varnell_test::receive_error;
using varnell_test::with_console;
using namespace std::chrono_literals;

// Leaves the console address unset, which makes the source start a search on opening instead of
// sending heartbeats to one address.
Gt7SourceOptions searching(PacketMode mode = PacketMode::Auto) {
  Gt7SourceOptions options;
  options.mode = mode;
  return options;
}

// The heartbeat is a single byte naming the wanted layout, and it goes out during open, before any
// poll. The manual clock has not moved since, so its age is exactly 0.
TEST(Gt7SourceOpen, BindsAllInterfacesAndSendsOneHeartbeatToTheConsole) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console(PacketMode::Tilde));
  ASSERT_EQ(rig.net.binds.size(), 1u);
  EXPECT_EQ(rig.net.binds[0], (platform::SocketAddress{IpAddress::v4(0), kGt7LocalPort}));
  EXPECT_EQ(rig.net.receive_timeout, 10ms);
  EXPECT_TRUE(rig.net.broadcast);
  ASSERT_EQ(rig.net.sent.size(), 1u);
  EXPECT_EQ(rig.net.sent[0].to, (platform::SocketAddress{kConsole, kGt7ConsolePort}));
  EXPECT_EQ(rig.net.sent[0].bytes, std::vector<std::uint8_t>{'~'});
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.heartbeatsSent, 1u);
  EXPECT_EQ(status.heartbeatAgeMs, 0u);
  EXPECT_EQ(status.psIp, "192.168.1.30");
  EXPECT_EQ(status.requested, PacketType::Tilde);
  // The requested layout and the received one are separate values: requested is set from the
  // start, while everything describing packets stays empty until a good packet is noted.
  EXPECT_EQ(status.packetType, std::nullopt);
  EXPECT_EQ(status.packetId, std::nullopt);
  EXPECT_EQ(status.lastPacketAgeMs, std::nullopt);
  EXPECT_EQ(status.lastError, std::nullopt);
}

TEST(Gt7SourceOpen, AutoModeAsksForCFirst) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console(PacketMode::Auto));
  EXPECT_EQ(rig.net.heartbeats_to(kConsole), "C");
  EXPECT_EQ(source.requested(), PacketType::C);
}

TEST(Gt7SourceOpen, PortZeroReportsTheBoundPort) {
  Gt7Rig rig;
  auto options = with_console();
  options.local_port = 0;
  Gt7Source source = rig.open(options);
  EXPECT_EQ(gt7_status_snapshot(source).localPort, 40000);  // what the fake socket bound
}

// Each block has its own rig so that an injected failure cannot leak into the next case. The cases
// call open_gt7_source directly because Gt7Rig::open turns a failure into an exception.
TEST(Gt7SourceOpen, Failures) {
  {
    Gt7Rig rig;
    rig.net.open_error = platform::SocketError{SocketErrorKind::AddressInUse, "in use"};
    auto opened = open_gt7_source(with_console(), rig.env());
    ASSERT_FALSE(opened);
    // A busy port is told apart by the flag alone and leaves the text empty; other errors carry
    // the system's message and leave the flag false.
    EXPECT_TRUE(opened.error().port_busy);
    EXPECT_EQ(opened.error().text, "");
  }
  {
    Gt7Rig rig;
    rig.net.open_error = platform::SocketError{SocketErrorKind::Other, "Permission denied"};
    auto opened = open_gt7_source(with_console(), rig.env());
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().port_busy);
    EXPECT_EQ(opened.error().text, "Permission denied");
  }
  {
    Gt7Rig rig;
    // Here the socket already exists when setting its receive timeout fails, so open has to
    // release it before returning the error, and no heartbeat may have left by then.
    rig.net.timeout_error = platform::SocketError{SocketErrorKind::Other, "Bad option"};
    auto opened = open_gt7_source(with_console(), rig.env());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "Bad option");
    EXPECT_EQ(rig.net.open_sockets, 0);  // closed again
    EXPECT_TRUE(rig.net.sent.empty());
  }
  {
    Gt7Rig rig;
    // Failing to enable broadcast is not fatal: the source still opens.
    rig.net.broadcast_fails = true;
    EXPECT_TRUE(open_gt7_source(with_console(), rig.env()));
  }
}

// requested_ms is what the options ask for; due_ms is the interval that must really apply after
// clamping.
struct IntervalCase {
  std::uint64_t requested_ms;
  std::int64_t due_ms;
};

class Gt7HeartbeatInterval : public testing::TestWithParam<IntervalCase> {};

// The comparison is strict. For a requested 200 ms the interval becomes 1000 ms: the poll at 1000
// ms sends nothing, and the one at 1001 ms sends the second heartbeat. The 60000 ms case does the
// same at 10000 and 10001 ms.
TEST_P(Gt7HeartbeatInterval, IsClampedToOneToTenSeconds) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console(PacketMode::B, GetParam().requested_ms));
  rig.clock.advance(std::chrono::milliseconds(GetParam().due_ms));
  poll_gt7_source(source);
  EXPECT_EQ(rig.net.heartbeats_to(kConsole), "B") << "not due at exactly the interval";
  rig.clock.advance(1ms);
  poll_gt7_source(source);
  EXPECT_EQ(rig.net.heartbeats_to(kConsole), "BB");
  EXPECT_EQ(gt7_status_snapshot(source).heartbeatsSent, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Gt7HeartbeatInterval,
                         testing::Values(IntervalCase{200, 1000}, IntervalCase{60000, 10000},
                                         IntervalCase{2500, 2500}));

// The console of the Part's example: it answers only layout B.
TEST(Gt7AutoLayout, ConsoleWithOnlyLayoutB) {
  Gt7Rig rig;
  rig.console.supported = "B";
  rig.console_on = true;
  Gt7Source source = rig.open(with_console(PacketMode::Auto));
  // The last change comes at 21 s, so the remaining 39 s also show that the failed probe for ~ is
  // not repeated while B keeps streaming.
  rig.run(source, 60s);

  const auto changes = rig.requested_changes();
  // An assertion rather than an expectation, since the lines below index all five entries.
  ASSERT_EQ(changes.size(), 5u);
  const std::string order = {changes[0].first, changes[1].first, changes[2].first, changes[3].first,
                             changes[4].first};
  EXPECT_EQ(order, "C~B~B");
  EXPECT_EQ(changes[0].second, 0ms);
  // ~ after 3.5 s of silence, B after 3.5 s more (one 100 ms poll step later each).
  EXPECT_EQ(changes[1].second, 3600ms);
  EXPECT_EQ(changes[2].second, 7200ms);
  // The first B packet comes with the next poll (7.3 s); more than 10 s of stream later
  // the probe asks for ~, and 3.5 s without a ~ packet bring B back.
  EXPECT_EQ(changes[3].second, 17400ms);
  EXPECT_EQ(changes[4].second, 21000ms);

  EXPECT_EQ(source.requested(), PacketType::B);
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.packetType, PacketType::B);
  EXPECT_EQ(status.state, ConnectionState::CONNECTED);
  EXPECT_EQ(status.requested, PacketType::B);
}

// A console whose game starts late and that knows A, B and ~: the probe for ~ succeeds,
// the probe for C fails and C becomes the ceiling.
TEST(Gt7AutoLayout, ProbeUpSucceedsThenStopsBelowTheCeiling) {
  Gt7Rig rig;
  rig.console.supported = "AB~";
  // Heartbeats sent before 9 s go unanswered even for supported layouts, so B, asked for at 7.2 s,
  // is passed over and the source steps down to A, the last layout in the order C, ~, B, A.
  rig.console.silent_until = 9s;
  rig.console_on = true;
  Gt7Source source = rig.open(with_console(PacketMode::Auto));
  // Stops 200 ms after the request for A, which keeps the step-down phase apart from the later
  // probing upwards.
  rig.run(source, 11s);  // C at 0, ~ at 3.6, B at 7.2, A at 10.8 (still nothing heard)
  const auto early = rig.requested_changes();
  ASSERT_EQ(early.size(), 4u);
  EXPECT_EQ(early[3].first, 'A');
  EXPECT_EQ(early[3].second, 10800ms);
  rig.run(source, 60s);

  std::string order;
  for (const auto& change : rig.requested_changes()) order += change.first;
  // A answered at 10.8 s; probe B after 10 s of stream (answered), probe ~ (answered),
  // probe C (not answered) falls back to ~ for good.
  EXPECT_EQ(order, "C~BAB~C~");
  EXPECT_EQ(source.requested(), PacketType::Tilde);
  EXPECT_EQ(gt7_status_snapshot(source).packetType, PacketType::Tilde);
}

TEST(Gt7AutoLayout, StaleStreamReturnsToBestThenForgetsAndCyclesDown) {
  Gt7Rig rig;
  rig.console.supported = "B";
  rig.console_on = true;
  Gt7Source source = rig.open(with_console(PacketMode::Auto));
  // By 30 s the failed probe is over (B came back at 21 s), so the source has both a best layout
  // and a ceiling to remember.
  rig.run(source, 30s);  // steady on B with ~ as the ceiling
  ASSERT_EQ(source.requested(), PacketType::B);
  rig.console_on = false;  // the game stops sending
  const std::size_t before = rig.requested_changes().size();
  // Ends exactly 10 s after the last packet. Forgetting needs more than 10 s, so the request must
  // still be B here.
  rig.run(source, 10s);
  EXPECT_EQ(rig.requested_changes().size(), before) << "stays on the best layout while stale";
  EXPECT_EQ(source.requested(), PacketType::B);
  // The layout is forgotten just after the 10 s mark, and the step to A follows about 3.6 s later.
  // The 5 s leave room for that one step but not for a second, which would need another 3.6 s; a
  // longer run would break the count below.
  rig.run(source, 5s);  // more than 10 s without packets: forget, then step down after 3.5 s
  const auto changes = rig.requested_changes();
  ASSERT_EQ(changes.size(), before + 1);
  EXPECT_EQ(changes.back().first, 'A');
}

TEST(Gt7ConnectionState, SequenceWithMessageKeys) {
  Gt7Rig rig;
  // The heartbeat sent at open falls before 1 s and is ignored. With the default interval of 5000
  // ms the next one is due just after 5 s, which leaves a quiet stretch for observing the
  // connecting and waiting states.
  rig.console.silent_until = 1s;  // the game starts after the first heartbeat
  rig.console_on = true;
  Gt7Source source = rig.open(with_console());
  struct Seen {
    ConnectionState state;
    std::string key;
  };
  const auto seen = [&] {
    const auto status = gt7_status_snapshot(source);
    // The state in the snapshot and the one from the direct query must agree at every point of the
    // sequence.
    EXPECT_EQ(status.state, gt7_connection_state(source));
    return Seen{status.state, status.messageKey};
  };
  const auto expect = [&](ConnectionState state, const char* key, const char* when) {
    const Seen s = seen();
    EXPECT_EQ(s.state, state) << when;
    EXPECT_EQ(s.key, key) << when;
  };
  expect(ConnectionState::CONNECTING, "conn.msg.connecting", "at open");
  rig.run(source, 1900ms);
  expect(ConnectionState::CONNECTING, "conn.msg.connecting", "1.9 s");
  rig.run(source, 100ms);
  expect(ConnectionState::WAITING_FOR_GAME, "conn.msg.waiting", "2 s after open");
  rig.run(source, 3200ms);  // the heartbeat at 5.1 s starts the stream: first packet at 5.2 s
  expect(ConnectionState::PACKETS_RECEIVED, "conn.msg.packetsReceived", "stream just started");
  rig.run(source, 1000ms);
  expect(ConnectionState::CONNECTED, "conn.msg.connected", "1 s into the stream");
  rig.console_on = false;
  // The last step of the run before delivered a packet, so the current clock time is also the time
  // of the last packet.
  const auto last_packet = rig.clock.elapsed();
  rig.run(source, 2900ms);
  expect(ConnectionState::CONNECTED, "conn.msg.connected", "2.9 s after the last packet");
  // The limit is inclusive: 2.9 s of silence still counts as connected, exactly 3 s is lost.
  rig.run(source, 100ms);
  EXPECT_EQ(rig.clock.elapsed() - last_packet, 3s);
  expect(ConnectionState::CONNECTION_LOST, "conn.msg.lost", "3 s after the last packet");
}

TEST(Gt7ConnectionState, RateKeepsItsLastSecondWhileAgeGrows) {
  Gt7Rig rig;
  rig.console_on = true;
  Gt7Source source = rig.open(with_console());
  rig.run(source, 5s, 50ms);  // a packet every 50 ms
  // The window holds the instants of the last second, both ends included.
  EXPECT_EQ(gt7_status_snapshot(source).packetRate, 21.0);
  rig.console_on = false;
  rig.run(source, 4s, 50ms);
  const auto status = gt7_status_snapshot(source);
  // The rate is not recomputed against the current time, so it stays at 21 after 4 s of silence.
  // Readers have to look at the packet age or the state to notice that the stream stopped.
  EXPECT_EQ(status.packetRate, 21.0);
  EXPECT_EQ(status.lastPacketAgeMs, 4000u);
  EXPECT_EQ(status.state, ConnectionState::CONNECTION_LOST);
}

// One history of good packets and failures: a good packet, then `failures` failures, optionally
// another good packet with one more failure, then `since_good` of silence.
struct DecryptCase {
  const char* what;
  int failures;
  bool good_packet_after;
  std::chrono::milliseconds since_good;
  ConnectionState expected;
};

class Gt7DecryptState : public testing::TestWithParam<DecryptCase> {};

TEST_P(Gt7DecryptState, NeedsMoreThanThirtyInARowAndNoGoodPacketForThreeSeconds) {
  const auto& c = GetParam();
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  note_gt7_packet(source, PacketType::B, 1, {kConsole, 33739}, false);
  for (int i = 0; i < c.failures; ++i) note_gt7_decrypt_failure(source);
  if (c.good_packet_after) {
    note_gt7_packet(source, PacketType::B, 2, {kConsole, 33739}, false);
    // One failure after the good packet shows that the run starts again from 1, although 41
    // failures have been counted in total.
    note_gt7_decrypt_failure(source);
  }
  // No poll follows; the state comes from the clock and the noted events alone.
  rig.clock.advance(c.since_good);
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.state, c.expected) << c.what;
  // The total is not reset by a good packet, unlike the run of failures that decides the state.
  // The flag adds 1 for the extra failure, so the case with 40 expects 41.
  EXPECT_EQ(status.decryptErrors, static_cast<std::uint64_t>(c.failures + c.good_packet_after));
  if (c.expected == ConnectionState::DECRYPTION_ERROR) {
    EXPECT_EQ(status.messageKey, "conn.msg.decrypt");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Gt7DecryptState,
                         testing::Values(DecryptCase{"31 failures, 3 s quiet", 31, false, 3000ms,
                                                     ConnectionState::DECRYPTION_ERROR},
                                         DecryptCase{"30 is not enough", 30, false, 3000ms,
                                                     ConnectionState::CONNECTION_LOST},
                                         DecryptCase{"a good packet resets the count", 40, true,
                                                     3000ms, ConnectionState::CONNECTION_LOST},
                                         DecryptCase{"good packet less than 3 s ago", 31, false,
                                                     2999ms, ConnectionState::CONNECTED}));

// The clock does not move here: with no good packet on record, the condition of three quiet
// seconds counts as met, and 31 failures are enough right after opening.
TEST(Gt7DecryptState, WithoutAnyGoodPacket) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  for (int i = 0; i < 31; ++i) note_gt7_decrypt_failure(source);
  EXPECT_EQ(gt7_connection_state(source), ConnectionState::DECRYPTION_ERROR);
}

// `dropped` is the sum of the ids missing between neighbouring packets; `loss_pct` is dropped /
// (dropped + received) * 100.
struct GapCase {
  const char* what;
  std::vector<std::uint32_t> ids;
  std::uint64_t dropped;
  double loss_pct;
};

class Gt7PacketLoss : public testing::TestWithParam<GapCase> {};

// From 100 to 106 the ids 101 to 105 are missing, so 5 are dropped, and with 2 received the loss
// is 5 / 7. Ids that repeat or go backwards add nothing.
TEST_P(Gt7PacketLoss, EstimatesDroppedPacketsFromIdGaps) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  for (std::uint32_t id : GetParam().ids)
    note_gt7_packet(source, PacketType::B, id, {kConsole, 1}, false);
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.droppedEstimate, GetParam().dropped) << GetParam().what;
  EXPECT_DOUBLE_EQ(status.packetLossPct, GetParam().loss_pct) << GetParam().what;
  EXPECT_EQ(status.packetId, static_cast<std::int32_t>(GetParam().ids.back()));
  EXPECT_EQ(status.packetsReceived, GetParam().ids.size());
}

// Up to 598 missing ids count as loss; 599 or more are taken as a restarted counter and add 0.
// Across the 32-bit wrap, 0xFFFFFFFE to 1 skips 0xFFFFFFFF and 0, which gives 2 dropped and a loss
// of 2 / 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gt7PacketLoss,
    testing::Values(GapCase{"100 then 106", {100, 106}, 5, 5.0 / 7.0 * 100.0},
                    GapCase{"backwards", {106, 100}, 0, 0.0},
                    GapCase{"repeated id", {7, 7}, 0, 0.0},
                    GapCase{"jump of 599 is a restart", {1, 601}, 0, 0.0},
                    GapCase{"jump of 598 counts", {1, 600}, 598, 598.0 / 600.0 * 100.0},
                    GapCase{"wraps around", {0xFFFFFFFEu, 1}, 2, 2.0 / 4.0 * 100.0},
                    GapCase{"no packets lost", {1, 2, 3, 4}, 0, 0.0}));

TEST(Gt7PacketLoss, WindowKeepsTheNewest600Packets) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  note_gt7_packet(source, PacketType::B, 0, {kConsole, 1}, false);
  note_gt7_packet(source, PacketType::B, 10, {kConsole, 1}, false);  // 9 dropped
  std::uint32_t id = 10;
  for (int i = 0; i < 598; ++i) note_gt7_packet(source, PacketType::B, ++id, {kConsole, 1}, false);
  // The window is now exactly full: 2 + 598 = 600 packets, plus the 9 dropped ones, gives 609.
  EXPECT_DOUBLE_EQ(gt7_status_snapshot(source).packetLossPct, 9.0 / 609.0 * 100.0);
  note_gt7_packet(source, PacketType::B, ++id, {kConsole, 1}, false);  // pushes out id 0
  // The gap is stored with the packet that ended it, id 10, so losing id 0 changes nothing: there
  // are still 600 packets and 9 dropped.
  EXPECT_DOUBLE_EQ(gt7_status_snapshot(source).packetLossPct, 9.0 / 609.0 * 100.0);
  note_gt7_packet(source, PacketType::B, ++id, {kConsole, 1}, false);  // and then the gap
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.packetLossPct, 0.0);
  // Only the percentage follows the window; the dropped estimate is a total since opening and
  // keeps the 9.
  EXPECT_EQ(status.droppedEstimate, 9u);
}

TEST(Gt7Reads, FirstReadWaitsTheRestDoNot) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  for (std::uint8_t i = 0; i < 3; ++i) rig.net.inbox.push_back(datagram_from(kConsole, {i, 9, 9}));
  const auto got = poll_gt7_source(source);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].bytes, (std::vector<std::uint8_t>{2, 9, 9}));
  EXPECT_EQ(got[0].sender, (platform::SocketAddress{kConsole, 33739}));
  // Only the first read may wait for the receive timeout. The following ones, including the read
  // that finds the queue empty, run in non-blocking mode, so a poll waits at most once.
  EXPECT_EQ(rig.net.blocking_reads, 1);
  EXPECT_FALSE(rig.net.nonblocking) << "blocking again for the next poll";
}

// The limit bounds the work of one poll. Datagrams beyond it stay queued, so 70 come out as 64 and
// then 6.
TEST(Gt7Reads, AtMost64PerPoll) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  for (int i = 0; i < 70; ++i) rig.net.inbox.push_back(datagram_from(kConsole));
  EXPECT_EQ(poll_gt7_source(source).size(), 64u);
  EXPECT_EQ(poll_gt7_source(source).size(), 6u);
}

// The count of consecutive errors and the last error text have different lifetimes: received
// traffic clears the count, while the text stays until another error replaces it.
TEST(Gt7Reads, ErrorsEndSkipOrCount) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  auto& inbox = rig.net.inbox;
  // Refused and reset (the report of an unreachable port) are skipped.
  inbox = {receive_error(SocketErrorKind::ConnectionReset), datagram_from(kConsole),
           receive_error(SocketErrorKind::ConnectionRefused), datagram_from(kConsole)};
  EXPECT_EQ(poll_gt7_source(source).size(), 2u);
  // Interrupted ends the reads silently.
  inbox = {receive_error(SocketErrorKind::Interrupted), datagram_from(kConsole)};
  EXPECT_EQ(poll_gt7_source(source).size(), 0u);
  EXPECT_EQ(source.consecutive_socket_errors(), 0u);
  inbox.clear();
  // Other errors are counted, kept as last error and end the reads.
  inbox = {receive_error(SocketErrorKind::Other, "Bad file descriptor (os error 9)"),
           datagram_from(kConsole)};
  EXPECT_EQ(poll_gt7_source(source).size(), 0u);
  EXPECT_EQ(source.consecutive_socket_errors(), 1u);
  EXPECT_EQ(gt7_status_snapshot(source).lastError, "Bad file descriptor (os error 9)");
  inbox.clear();
  inbox = {receive_error(SocketErrorKind::Other, "again")};
  poll_gt7_source(source);
  EXPECT_EQ(source.consecutive_socket_errors(), 2u);
  // Any datagram resets the count, even one the filter drops; the error text stays.
  inbox = {datagram_from(IpAddress::v4(192, 168, 1, 99))};
  EXPECT_EQ(poll_gt7_source(source).size(), 0u);
  EXPECT_EQ(source.consecutive_socket_errors(), 0u);
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.ignoredPackets, 1u);
  EXPECT_EQ(status.lastError, "again");
}

TEST(Gt7SenderFilter, WithAConsoleOnlyItsAddressPasses) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console());
  // Only the first entry passes. The third is the console's own address in IPv4-mapped IPv6 form,
  // which counts as a different address and is ignored.
  rig.net.inbox = {datagram_from(kConsole, {1}, 5000),
                   datagram_from(IpAddress::v4(192, 168, 1, 31)),
                   datagram_from(*platform::parse_ip("::ffff:192.168.1.30")),
                   datagram_from(IpAddress::v4(8, 8, 8, 8))};
  const auto got = poll_gt7_source(source);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sender.port, 5000) << "the port is not compared";
  EXPECT_EQ(gt7_status_snapshot(source).ignoredPackets, 3u);
}

TEST(Gt7Search, SenderFilterThenAdoption) {
  Gt7Rig rig;
  Gt7Source source = rig.open(searching());
  // During a search only private IPv4 senders pass. Both IPv6 addresses are dropped, even the
  // link-local one.
  rig.net.inbox = {datagram_from(IpAddress::v4(8, 8, 8, 8)),
                   datagram_from(*platform::parse_ip("fe80::1")),
                   datagram_from(*platform::parse_ip("2001:db8::7")),
                   datagram_from(IpAddress::v4(192, 168, 1, 30))};
  const auto got = poll_gt7_source(source);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(gt7_status_snapshot(source).ignoredPackets, 3u);
  // Passing the filter does not end the search. The sender is adopted only when the caller notes a
  // good packet from it, so a datagram that turns out not to be from the game cannot become the
  // console.
  EXPECT_TRUE(source.searching());

  // Clears the sweep's datagrams so that the check below sees only what adoption sends.
  rig.net.sent.clear();
  note_gt7_packet(source, PacketType::C, 1, got[0].sender, false);
  EXPECT_FALSE(source.searching());
  EXPECT_EQ(source.console(), kConsole);
  EXPECT_EQ(rig.net.heartbeats_to(kConsole), "C") << "a heartbeat to the adopted console at once";
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.psIp, "192.168.1.30");
  EXPECT_FALSE(status.discovering);
}

TEST(Gt7Search, AcceptsEveryPrivateRangeWhileSearching) {
  for (const char* sender :
       {"10.1.2.3", "127.0.0.1", "169.254.9.9", "172.16.0.1", "172.31.255.1", "192.168.0.1"}) {
    Gt7Rig rig;
    Gt7Source source = rig.open(searching());
    rig.net.inbox = {datagram_from(*platform::parse_ip(sender))};
    EXPECT_EQ(poll_gt7_source(source).size(), 1u) << sender;
  }
  for (const char* sender : {"172.32.0.1", "192.169.0.1", "100.64.0.1", "11.0.0.1"}) {
    Gt7Rig rig;
    Gt7Source source = rig.open(searching());
    rig.net.inbox = {datagram_from(*platform::parse_ip(sender))};
    EXPECT_EQ(poll_gt7_source(source).size(), 0u) << sender;
  }
}

TEST(Gt7Search, SweepSendsBroadcastThenEveryHostOfEachNetwork) {
  Gt7Rig rig;
  rig.adapters.list = {adapter("Wireless", "10.0.0.5", 8), adapter("eth0", "192.168.1.20", 24),
                       adapter("docker0", "172.17.0.1", 16)};
  Gt7Source source = rig.open(searching());
  const auto& sent = rig.net.sent;
  // One broadcast, then 254 - 1 hosts of the /24 and 1022 - 1 hosts of the /22, leaving out the
  // machine's own address in each. The docker0 network is not swept at all.
  ASSERT_EQ(sent.size(), 1u + 253u + 1021u);
  EXPECT_EQ(sent[0].to, (platform::SocketAddress{IpAddress::v4(255, 255, 255, 255), 33739}));
  // eth0 first (rank 0): 192.168.1.1 ... .254 without .20.
  EXPECT_EQ(sent[1].to.ip, IpAddress::v4(192, 168, 1, 1));
  EXPECT_EQ(sent[19].to.ip, IpAddress::v4(192, 168, 1, 19));
  EXPECT_EQ(sent[20].to.ip, IpAddress::v4(192, 168, 1, 21));
  EXPECT_EQ(sent[253].to.ip, IpAddress::v4(192, 168, 1, 254));
  // Then 10.0.0.0/22 (prefix raised from 8): 10.0.0.1 ... 10.0.3.254 without .5.
  EXPECT_EQ(sent[254].to.ip, IpAddress::v4(10, 0, 0, 1));
  EXPECT_EQ(sent.back().to.ip, IpAddress::v4(10, 0, 3, 254));
  for (const auto& s : sent) {
    EXPECT_EQ(s.bytes, std::vector<std::uint8_t>{'C'});
    EXPECT_EQ(s.to.port, 33739);
    EXPECT_NE(s.to.ip, IpAddress::v4(192, 168, 1, 20));
    EXPECT_NE(s.to.ip, IpAddress::v4(10, 0, 0, 5));
  }
  // The pause counter runs on across networks: 1274 / 32 gives 39 pauses, whereas starting again
  // for each network would give 7 + 31 = 38.
  EXPECT_EQ(rig.clock.sleeps(), (253 + 1021) / 32) << "1 ms after every 32 host heartbeats";
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.heartbeatsSent, 1u) << "one for the whole sweep";
  EXPECT_TRUE(status.discovering);
  EXPECT_EQ(status.state, ConnectionState::CONNECTING);
  EXPECT_EQ(status.messageKey, "conn.msg.searching");
}

TEST(Gt7Search, EmptyAddressListFallsBackToTheProbedAddressAsSlash24) {
  Gt7Rig rig;
  rig.net.probe_answers = {IpAddress::v4(172, 16, 5, 9)};
  Gt7Source source = rig.open(searching(PacketMode::B));
  const auto& sent = rig.net.sent;
  ASSERT_EQ(sent.size(), 1u + 253u);
  EXPECT_EQ(sent[1].to.ip, IpAddress::v4(172, 16, 5, 1));
  EXPECT_EQ(sent.back().to.ip, IpAddress::v4(172, 16, 5, 254));
  EXPECT_EQ(sent.back().bytes, std::vector<std::uint8_t>{'B'}) << "fixed modes keep their layout";
}

TEST(Gt7Search, RepeatsSweepsAlternatingCAndAThenGivesUpAfter20s) {
  Gt7Rig rig;
  rig.adapters.list = {adapter("eth0", "192.168.1.20", 30)};  // 2 hosts per sweep
  Gt7Source source = rig.open(searching());
  // Each sweep sends exactly one limited broadcast, so the broadcast bytes give one letter per
  // sweep.
  const auto broadcasts = [&] {
    std::string out;
    for (const auto& s : rig.net.sent)
      if (s.to.ip == IpAddress::v4(255, 255, 255, 255)) out += static_cast<char>(s.bytes[0]);
    return out;
  };
  rig.run(source, 3000ms);
  EXPECT_EQ(broadcasts(), "C") << "not again at exactly 3 s";
  rig.run(source, 100ms);
  EXPECT_EQ(broadcasts(), "CA");
  // A sweep repeats once more than 3 s have passed, which with 100 ms steps means 0, 3.1, 6.2,
  // 9.3, 12.4, 15.5 and 18.6 s: seven sweeps, starting and ending with C. The eighth would come at
  // 21.7 s, after the search has ended.
  rig.run(source, 16800ms);  // 19.9 s
  EXPECT_EQ(broadcasts(), "CACACAC");
  EXPECT_TRUE(source.searching());
  EXPECT_EQ(gt7_status_snapshot(source).messageKey, "conn.msg.searching");
  rig.run(source, 200ms);  // past 20 s
  EXPECT_FALSE(source.searching());
  EXPECT_TRUE(source.search_given_up());
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.state, ConnectionState::DISCONNECTED);
  EXPECT_EQ(status.messageKey, "conn.msg.notFound");
  EXPECT_FALSE(status.discovering);
  EXPECT_EQ(status.heartbeatsSent, 7u);
}

// With no console set and no search running, neither filter applies, so even a public address gets
// through.
TEST(Gt7Search, AfterGivingUpEverySenderPasses) {
  Gt7Rig rig;
  Gt7Source source = rig.open(searching());
  rig.run(source, 20100ms);
  ASSERT_TRUE(source.search_given_up());
  rig.net.inbox = {datagram_from(IpAddress::v4(8, 8, 8, 8))};
  EXPECT_EQ(poll_gt7_source(source).size(), 1u);
}

TEST(Gt7Search, BlockedSweepShowsSendBlocked) {
  Gt7Rig rig;
  rig.adapters.list = {adapter("eth0", "192.168.1.20", 24)};
  // One sweep in which every send fails is enough for the blocked message, while heartbeats to a
  // known console need two failures in a row.
  rig.net.send_fails = [](const platform::SocketAddress&) { return true; };
  Gt7Source source = rig.open(searching());
  auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.messageKey, "conn.msg.sendBlocked");
  EXPECT_EQ(status.lastError, "Network is unreachable (os error 101)");
  // Moves on without polling, so no further sweep runs. The state changes to waiting with time,
  // but the blocked message still takes the place of the waiting one.
  rig.clock.advance(2s);
  EXPECT_EQ(gt7_status_snapshot(source).state, ConnectionState::WAITING_FOR_GAME);
  EXPECT_EQ(gt7_status_snapshot(source).messageKey, "conn.msg.sendBlocked");
}

TEST(Gt7Search, StartingASearchForgetsTheConsole) {
  Gt7Rig rig;
  rig.adapters.list = {adapter("eth0", "192.168.1.20", 30)};
  Gt7Source source = rig.open(with_console());
  rig.net.sent.clear();
  // The first sweep runs inside this call, not at the next poll.
  start_playstation_search(source);
  EXPECT_TRUE(source.searching());
  EXPECT_EQ(source.console(), std::nullopt);
  EXPECT_EQ(rig.net.sent.size(), 3u);  // broadcast and the two hosts, at once
  EXPECT_EQ(gt7_status_snapshot(source).psIp, std::nullopt);
}

TEST(Gt7Heartbeat, TwoFailuresInARowShowSendBlockedUntilOneSucceeds) {
  Gt7Rig rig;
  bool failing = true;
  // Captures the flag by reference so the test can switch sending on and off while the source is
  // open.
  rig.net.send_fails = [&](const platform::SocketAddress&) { return failing; };
  Gt7Source source = rig.open(with_console(PacketMode::B, 1000));
  EXPECT_EQ(gt7_status_snapshot(source).messageKey, "conn.msg.connecting") << "one failure";
  rig.clock.advance(1001ms);
  poll_gt7_source(source);
  auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.messageKey, "conn.msg.sendBlocked");
  EXPECT_EQ(status.heartbeatsSent, 2u) << "failed sends are counted as heartbeats";
  EXPECT_EQ(status.lastError, "Network is unreachable (os error 101)");
  failing = false;
  // Sends at once without waiting for the interval. One success ends the run of failures, which is
  // why two new ones are needed further down.
  resend_gt7_heartbeat(source);
  EXPECT_EQ(gt7_status_snapshot(source).messageKey, "conn.msg.connecting");

  // Lost while sending fails shows send blocked too.
  note_gt7_packet(source, PacketType::B, 1, {kConsole, 1}, false);
  failing = true;
  resend_gt7_heartbeat(source);
  resend_gt7_heartbeat(source);
  // Silence decides the state and failed sends decide the message: the state becomes lost, but its
  // usual message gives way to the blocked one.
  rig.clock.advance(3s);
  status = gt7_status_snapshot(source);
  EXPECT_EQ(status.state, ConnectionState::CONNECTION_LOST);
  EXPECT_EQ(status.messageKey, "conn.msg.sendBlocked");
}

TEST(Gt7Heartbeat, Ipv6ConsoleGetsAnIpv6Destination) {
  Gt7Rig rig;
  auto options = with_console();
  options.console = *platform::parse_ip("fd00::30");
  Gt7Source source = rig.open(options);
  ASSERT_EQ(rig.net.sent.size(), 1u);
  EXPECT_FALSE(rig.net.sent[0].to.ip.is_v4());
  EXPECT_EQ(gt7_status_snapshot(source).psIp, "fd00::30");
}

TEST(Gt7Note, CountsUnknownSizesAndKeepsTheLastLayout) {
  Gt7Rig rig;
  Gt7Source source = rig.open(with_console(PacketMode::Auto));
  // The last argument marks a packet of unknown size. It is counted separately but still as a
  // received packet, hence 1 unknown size out of 2 received.
  note_gt7_packet(source, PacketType::C, 1, {kConsole, 1}, true);
  note_gt7_packet(source, PacketType::A, 2, {kConsole, 1}, false);
  const auto status = gt7_status_snapshot(source);
  EXPECT_EQ(status.unknownSizes, 1u);
  EXPECT_EQ(status.packetType, PacketType::A);
  EXPECT_EQ(status.packetsReceived, 2u);
}

}  // namespace
}  // namespace varnell_core::gt7::udp
