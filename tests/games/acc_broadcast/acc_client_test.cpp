// acc_broadcast_client on scripted sockets and a manual clock: binding, the 5 s
// registration rule, the receive step and the outbox.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "gt7/udp/fake_network.h"
#include "support/game_frame_values.h"

namespace varnell_core::games::acc_broadcast {
namespace {

using demo::encode_demo_acc_car_update;
using demo::encode_demo_acc_registration_result;

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using platform::IpAddress;
using platform::SocketAddress;
using varnell_test::datagram_from;

constexpr IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);

class AccClient : public ::testing::Test {
 protected:
  // The order of these members matters: each one is built from those above it. Destruction runs
  // the other way, so the client goes before the sockets and the clock it points to.
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net{clock};
  varnell_test::FakeSockets sockets{net};
  AccBroadcastClient client{AccBroadcastOptions{.sockets = &sockets, .clock = &clock}};

  // Queues a datagram as if the game had sent it. The port has to be 9000, the one the client
  // talks to, or the client would ignore it.
  void from_game(Bytes bytes) {
    net.inbox.push_back(datagram_from(kLoopback, std::move(bytes), 9000));
  }
  // Counts by the first byte, which holds the message type, so other requests in the same list do
  // not disturb the number. The check for empty comes first and guards the index.
  std::size_t registrations() const {
    std::size_t n = 0;
    for (const auto& s : net.sent) n += !s.bytes.empty() && s.bytes[0] == kAccRegister;
    return n;
  }
  // Reads the status through the public path, on a new frame each time. The text is written for
  // both on and off, which is why the result can be dereferenced.
  std::string broadcasting() {
    GameFrame frame;
    apply_acc_broadcast(client, frame);
    return *varnell_test::meta(frame, "acc.broadcasting");
  }
};

// Port 0 lets the system choose a free local port. The socket must not block, because a poll has
// to return even when the game sends nothing.
TEST_F(AccClient, BindsOnLoopbackNonBlockingAndRegistersWithTheGame) {
  acc_broadcast_client(client);
  ASSERT_TRUE(client.socket);
  ASSERT_EQ(net.binds.size(), 1u);
  EXPECT_EQ(net.binds[0], (SocketAddress{kLoopback, 0}));
  EXPECT_TRUE(net.nonblocking);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].bytes, acc_register_request("Varnell", "wkz"));
  EXPECT_EQ(net.sent[0].to, (SocketAddress{kLoopback, 9000}));
  EXPECT_EQ(client.last_registration, clock.now());
}

// Polls once a second from 0 to 16 s. The wait must be longer than 5 s, so the poll at exactly 5 s
// sends nothing and the one at 6 s does; the next after 12 s would be at 18 s.
TEST_F(AccClient, WithTheGameClosedOneRegistrationEveryFiveSeconds) {
  for (int second = 0; second <= 16; ++second) {
    // A closed port on the same machine makes the receive call report a refused connection. The
    // client has to carry on with its socket after that, as the single bind below confirms.
    net.inbox.push_back(varnell_test::receive_error(platform::SocketErrorKind::ConnectionRefused));
    acc_broadcast_client(client);
    EXPECT_EQ(broadcasting(), "off") << second;
    clock.advance(1s);
  }
  EXPECT_EQ(registrations(), 3u) << "at 0 s, and after more than 5 s: at 6 s and 12 s";
  EXPECT_EQ(net.sent[1].at, 6s);
  EXPECT_EQ(net.sent[2].at, 12s);
  EXPECT_EQ(net.binds.size(), 1u) << "one socket for the client's life";
}

// The outbox is sent after the receive step of the same poll, so the requests triggered by the
// answer do not wait for the next one.
TEST_F(AccClient, ASuccessfulRegistrationSendsBothRequestsInTheSamePoll) {
  acc_broadcast_client(client);
  from_game(encode_demo_acc_registration_result(7));
  clock.advance(100ms);
  acc_broadcast_client(client);
  ASSERT_EQ(net.sent.size(), 3u);
  // The type byte is followed by the connection id 7 as four bytes, low byte first.
  EXPECT_EQ(net.sent[1].bytes, (Bytes{10, 7, 0, 0, 0}));
  EXPECT_EQ(net.sent[2].bytes, (Bytes{11, 7, 0, 0, 0}));
  EXPECT_EQ(net.sent[2].at, 100ms);
  EXPECT_TRUE(client.outbox.empty());
  EXPECT_EQ(broadcasting(), "on");

  // Heard from within 5 s: no new registration; silent for more: registered again.
  clock.advance(5s);
  // The last message is now exactly 5 s old. That is too old to be shown as on, but not yet more
  // than 5 s, so no registration goes out. The registration itself was sent 5.1 s ago, so it is
  // the message that counts here.
  acc_broadcast_client(client);
  EXPECT_EQ(registrations(), 1u);
  EXPECT_EQ(broadcasting(), "off") << "5 s old is no longer fresh";
  clock.advance(1ms);
  acc_broadcast_client(client);
  EXPECT_EQ(registrations(), 2u);
  // Registering again drops the old registration until the game answers.
  EXPECT_FALSE(client.state.registered);
}

// Three cars without an entry arrive in one poll, yet one request is enough because it asks for
// the entire list. It is repeated in a later poll as long as a car remains unknown.
TEST_F(AccClient, UnknownCarsQueueOneEntryListRequestPerPoll) {
  from_game(encode_demo_acc_registration_result(7));
  acc_broadcast_client(client);
  // Removes the registration and the two first requests, so the counts below cover just what the
  // unknown cars cause.
  net.sent.clear();
  for (std::uint16_t car = 1; car <= 3; ++car) from_game(encode_demo_acc_car_update({car}));
  acc_broadcast_client(client);
  EXPECT_EQ(client.state.cars.size(), 3u);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].bytes, (Bytes{10, 7, 0, 0, 0}));
  from_game(encode_demo_acc_car_update({2}));
  acc_broadcast_client(client);
  EXPECT_EQ(net.sent.size(), 2u) << "still unknown at the next poll";
}

TEST_F(AccClient, ADatagramLongerThanTheBufferEndsTheReceiveStep) {
  acc_broadcast_client(client);
  // The bytes form the type of a car update, so the client would have stored a car had it handled
  // the cut datagram.
  from_game(Bytes(kAccReceiveBuffer + 1, kAccRealtimeCarUpdate));
  from_game(encode_demo_acc_registration_result(7));
  acc_broadcast_client(client);
  EXPECT_TRUE(client.state.cars.empty()) << "the long datagram is not handled";
  EXPECT_FALSE(client.state.registered) << "and ends the step";
  acc_broadcast_client(client);
  EXPECT_TRUE(client.state.registered) << "the next poll reads on";

  from_game(Bytes(kAccReceiveBuffer, 0));  // exactly the buffer: handled (type 0: nothing)
  from_game(encode_demo_acc_car_update({4}));
  acc_broadcast_client(client);
  EXPECT_EQ(client.state.cars.count(4), 1u);
}

// The address matches and only the port differs, which is enough to ignore the sender. The message
// does not count as a sign of life either.
TEST_F(AccClient, DatagramsOfOtherSendersAreNotHandled) {
  net.inbox.push_back(datagram_from(kLoopback, encode_demo_acc_registration_result(7), 9001));
  acc_broadcast_client(client);
  EXPECT_FALSE(client.state.registered);
  EXPECT_FALSE(client.state.last_message_at);
}

// A failed bind must not record a registration time: otherwise the next poll would wait for 5 s to
// pass. The clock stands still here, so the second poll shows an immediate retry.
TEST_F(AccClient, ABindFailureIsRetriedAtTheNextPoll) {
  net.open_error = platform::SocketError{platform::SocketErrorKind::AddressInUse, "busy"};
  acc_broadcast_client(client);
  EXPECT_FALSE(client.socket);
  EXPECT_TRUE(net.sent.empty());
  EXPECT_FALSE(client.last_registration);
  net.open_error.reset();
  net.send_fails = [](const SocketAddress&) { return true; };
  acc_broadcast_client(client);
  EXPECT_TRUE(client.socket);
  // Recording the time despite the failure keeps a broken connection from causing a new attempt at
  // every poll.
  EXPECT_TRUE(client.last_registration) << "a failed send still counts as sent";
}

TEST_F(AccClient, TheGameAddressAndPasswordAreParameters) {
  // A second client on the same fake network. The fixture's own client is never polled here, so
  // the one datagram sent must be from this client.
  AccBroadcastClient other{AccBroadcastOptions{.game = {kLoopback, 9100},
                                               .connection_password = "secret",
                                               .sockets = &sockets,
                                               .clock = &clock}};
  acc_broadcast_client(other);
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].to.port, 9100);
  EXPECT_EQ(net.sent[0].bytes, acc_register_request("Varnell", "secret"));
}

}  // namespace
}  // namespace varnell_core::games::acc_broadcast
