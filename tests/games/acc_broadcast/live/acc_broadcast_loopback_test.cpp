// The broadcasting client on real sockets against a fake broadcasting server on
// 127.0.0.1 (a free port): registration, the two requests, a car update, and the merge
// into a frame. The client's 5 s rules read a manual clock; datagrams travel in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "platform/udp_socket.h"
#include "support/game_frame_values.h"
#include "support/manual_clock.h"

namespace varnell_core::games::acc_broadcast {
namespace {

using demo::DemoAccCar;
using demo::encode_demo_acc_car_update;
using demo::encode_demo_acc_entry_car;
using demo::encode_demo_acc_realtime_update;
using demo::encode_demo_acc_registration_result;

using namespace std::chrono_literals;
using platform::IpAddress;
using platform::SocketAddress;
using Bytes = std::vector<std::uint8_t>;

// Both ends stay on the loopback interface, and the test also compares this value with the address
// the client's datagrams come from.
constexpr IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);

// The game's side: one socket on a free loopback port; every read waits at most 1 s.
class FakeBroadcastServer {
 public:
  // A constructor cannot return an error, so a failed open leaves `socket_` null and a failed
  // address lookup leaves the port at its default. Callers must check ready() before any other
  // method, because receive() and send() use `socket_` without a test.
  FakeBroadcastServer() {
    // Port 0 lets the system pick a free port, so the real one is known only after local_address()
    // is read back below.
    auto opened = platform::system_udp_sockets().open_udp({kLoopback, 0});
    if (!opened) return;
    socket_ = std::move(opened).value();
    (void)socket_->set_receive_timeout(1000ms);
    if (const auto local = socket_->local_address()) address_ = *local;
  }
  bool ready() const { return socket_ && address_.port != 0; }
  SocketAddress address() const { return address_; }

  // The next datagram and its sender, or none after 1 s.
  std::optional<std::pair<Bytes, SocketAddress>> receive() {
    Bytes buffer(8192);
    const auto got = socket_->receive_from(buffer);
    if (!got) return std::nullopt;
    // Cutting the buffer to the datagram's size lets the tests compare whole vectors, so a surplus
    // byte fails as surely as a wrong one.
    buffer.resize(got->size);
    return std::pair{std::move(buffer), got->sender};
  }
  void send(const Bytes& bytes, const SocketAddress& to) {
    // A fatal assertion returns from this helper only. The test itself runs on and then fails at
    // its next wait or check.
    ASSERT_TRUE(socket_->send_to(bytes, to));
  }

 private:
  std::unique_ptr<platform::UdpSocket> socket_;
  SocketAddress address_;
};

// Polls until `done` holds or about 2 s have passed.
template <class Done>
bool poll_until(AccBroadcastClient& client, Done done) {
  // 200 rounds with a 10 ms sleep give the 2 s limit. `done` is checked before each client step,
  // so a condition that already holds costs no step, and again after it, so success skips the
  // sleep.
  for (int i = 0; i < 200 && !done(); ++i) {
    acc_broadcast_client(client);
    if (!done()) std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(AccBroadcastLoopback, RegistersReceivesACarAndMergesItsStanding) {
  FakeBroadcastServer server;
  ASSERT_TRUE(server.ready());
  varnell_test::ManualClock clock;
  AccBroadcastClient client{AccBroadcastOptions{.game = server.address(), .clock = &clock}};

  // The first step opens the socket and sends the registration before the server has said
  // anything. The server learns the client's port from that datagram's sender, and every reply
  // below goes there.
  acc_broadcast_client(client);
  ASSERT_TRUE(client.socket);
  auto registration = server.receive();
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->first, acc_register_request("Varnell", "wkz"));
  const SocketAddress client_address = registration->second;
  EXPECT_EQ(client_address.ip, kLoopback);

  server.send(encode_demo_acc_registration_result(5), client_address);
  ASSERT_TRUE(poll_until(client, [&] { return client.state.registered; }));
  const auto entry_list = server.receive();
  const auto track_data = server.receive();
  ASSERT_TRUE(entry_list && track_data);
  // The id 5 from the registration result comes back in both requests as four little-endian bytes
  // after the type byte, 10 for the first request and 11 for the second.
  EXPECT_EQ(entry_list->first, (Bytes{10, 5, 0, 0, 0}));
  EXPECT_EQ(track_data->first, (Bytes{11, 5, 0, 0, 0}));

  // The entry and the car update share index 12, which joins the name and number of one to the
  // position and laps of the other in a single standing.
  server.send(encode_demo_acc_entry_car(12, 77, "Ana", "Lima"), client_address);
  server.send(encode_demo_acc_realtime_update(10, 12, 2, 1), client_address);
  DemoAccCar car;
  car.car_index = 12;
  car.position = 1;
  car.laps = 2;
  car.speed_kmh = 200;
  car.spline_position = 0.25F;
  car.world_x = 15.0F;
  car.world_y = -40.0F;
  car.best_lap_ms = 101'000;
  server.send(encode_demo_acc_car_update(car), client_address);
  ASSERT_TRUE(poll_until(client, [&] { return client.state.cars.count(12) == 1; }));

  GameFrame frame;
  apply_acc_broadcast(client, frame);
  EXPECT_EQ(*varnell_test::meta(frame, "acc.broadcasting"), "on");
  ASSERT_TRUE(frame.standings);
  ASSERT_EQ(frame.standings->size(), 1u);
  const auto& standing = frame.standings->front();
  EXPECT_EQ(standing.position, 1u);
  EXPECT_EQ(standing.laps, 2u);
  EXPECT_EQ(standing.name, "Ana Lima");
  EXPECT_EQ(standing.number, "77");
  EXPECT_TRUE(standing.player);
  EXPECT_EQ(standing.x, 15.0F);
  // The car's `world_y` of -40 lands in the standing's z, since the ground plane of a standing is
  // x and z.
  EXPECT_EQ(standing.z, -40.0F);
  EXPECT_EQ(standing.bestLapMs, 101'000);
  // The test sets only the best lap, so this last lap comes from the demo car's defaults or its
  // encoder.
  EXPECT_EQ(standing.lastLapMs, 101'300);
  EXPECT_EQ(varnell_test::value(frame, "race.carCount"), 1);
  EXPECT_EQ(varnell_test::value(frame, "weather.rain"), 20);
  EXPECT_EQ(varnell_test::value(frame, "weather.trackWetness"), 10);
}

}  // namespace
}  // namespace varnell_core::games::acc_broadcast
