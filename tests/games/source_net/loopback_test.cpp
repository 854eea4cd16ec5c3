// The game sources on the loopback interface and in real shared-memory objects, and the
// listen, detect and demo --game sub-commands end to end. Free ports only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "games/ac/demo/ac_demo_packets.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/source/game_detector.h"
#include "games/source/game_source.h"
#include "json/json.h"
#include "platform/shared_memory.h"
#include "platform/udp_socket.h"
#include "support/game_frame_values.h"
#include "support/iracing_images.h"
#include "support/lmu_images.h"
#include "support/run_command.h"
#include "support/shm_writer.h"

namespace varnell_core::games::source {
namespace {

using namespace std::chrono_literals;
using platform::IpAddress;
using platform::SocketAddress;

const IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);

// Port 0 asks the system for a free port, so no test depends on a fixed number. The 200 ms receive
// timeout is set so that a datagram that doesn't come gives a failed receive instead of a test
// that hangs.
std::unique_ptr<platform::UdpSocket> loopback_socket() {
  auto socket = platform::system_udp_sockets().open_udp(SocketAddress{kLoopback, 0});
  EXPECT_TRUE(socket.ok());
  (void)(*socket)->set_receive_timeout(200ms);
  return std::move(*socket);
}

std::uint16_t port_of(platform::UdpSocket& socket) { return socket.local_address()->port; }

// The socket is a temporary that ends with the return expression, so the port is no longer held
// here and the devtools command under test can bind it.
std::uint16_t free_port() { return port_of(*loopback_socket()); }

// Polls until `wanted` frames came or two seconds passed.
std::vector<GameFrame> poll_for(GameSource& source, std::size_t wanted) {
  // The result can be longer than `wanted`, because the frames of a poll are all kept, and shorter
  // when time runs out. Callers must therefore check the size themselves.
  std::vector<GameFrame> frames;
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (frames.size() < wanted && std::chrono::steady_clock::now() < until)
    for (auto& f : poll_game_source(source)) frames.push_back(std::move(f));
  return frames;
}

TEST(LoopbackSources, DemoDatagramsReachTheF1AndAms2Sources) {
  for (const model::GameId game : {model::GameId::F1, model::GameId::Ams2}) {
    // The source is opened on port 0 as well, so the real number has to be read back from
    // `local_port` before anything can be sent to it.
    auto opened = open_game_source(game, 0, std::nullopt);
    ASSERT_TRUE(opened.ok());
    const std::uint16_t port = std::get<UdpGameSource>(*opened).local_port;
    ASSERT_NE(port, 0);
    auto sender = loopback_socket();
    const auto step = demo_car::demo_step_at(30);
    const auto datagrams = game == model::GameId::F1 ? f1::demo::encode_demo_f1_packets(step)
                                                     : ams2::demo::encode_demo_ams2_packets(step);
    // The source's socket is already bound at this point, so the datagrams can wait in it until
    // the first poll.
    for (const auto& d : datagrams) ASSERT_TRUE(sender->send_to(d, {kLoopback, port}).ok());
    const auto frames = poll_for(*opened, 1);
    EXPECT_FALSE(frames.empty()) << model::game_id_str(game);
    EXPECT_EQ(std::get<UdpGameSource>(*opened).ignored, 0u);
  }
}

TEST(LoopbackSources, AFakeAssettoCorsaGameAnswersTheConversation) {
  auto game = loopback_socket();
  SourceEnvironment env;
  // Points the source at the fake game's socket instead of the port a real game would use.
  env.ac_game_port = port_of(*game);
  auto opened = open_game_source(model::GameId::Ac, std::nullopt, kLoopback, env);
  ASSERT_TRUE(opened.ok());
  poll_game_source(*opened);  // sends the handshake
  std::vector<std::uint8_t> buffer(2048);
  // The request is 12 bytes long and byte 8 tells the two requests of this test apart: 0 in the
  // handshake, 1 in the subscription.
  auto handshake = game->receive_from(buffer);
  ASSERT_TRUE(handshake.ok());
  EXPECT_EQ(handshake->size, 12u);
  EXPECT_EQ(buffer[8], 0);
  // The test learns the source's own port only from the sender of the handshake, and both later
  // sends go back there.
  const SocketAddress source_address = handshake->sender;
  ASSERT_TRUE(
      game->send_to(ac::demo::encode_demo_ac_handshake("ks_mazda_mx5_cup", "Me", "magione", ""),
                    source_address)
          .ok());
  // The frames are dropped: this call is here to let the source read the reply and send its
  // subscription. While no frame comes, it keeps polling for the full two seconds.
  poll_for(*opened, 1);
  auto subscribe = game->receive_from(buffer);
  ASSERT_TRUE(subscribe.ok());
  EXPECT_EQ(buffer[8], 1);
  for (const auto& d : ac::demo::encode_demo_ac_packet(demo_car::demo_step_at(3)))
    ASSERT_TRUE(game->send_to(d, source_address).ok());
  const auto frames = poll_for(*opened, 1);
  ASSERT_EQ(frames.size(), 1u);
  // The expected track is the name given to the handshake encoder above.
  EXPECT_EQ(*varnell_test::meta(frames[0], "session.trackId"), "magione");
  const auto status = game_source_status(*opened);
  EXPECT_EQ(status.psIp, "127.0.0.1");
  EXPECT_EQ(status.state, model::ConnectionState::CONNECTED);
}

TEST(LoopbackSources, AnF1PortTakenByAnotherProgramIsBusy) {
  // Binds a free port on the any-address and keeps it for the whole test. `holder` must outlive
  // the open below, or the port would be free again and the open could succeed.
  auto holder = platform::system_udp_sockets().open_udp(SocketAddress{IpAddress::v4(0), 0});
  ASSERT_TRUE(holder.ok());
  const std::uint16_t port = port_of(**holder);
  auto opened = open_game_source(model::GameId::F1, port, std::nullopt);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "conn.msg.portBusy");
}

TEST(SharedMemoryObjects, WrittenByTheTestAndReadByTheSources) {
  varnell_test::ShmWriter writer;
  SourceEnvironment env;
  // The ACC source registers with the game's broadcasting port: one of ours, not 9000.
  auto broadcast = loopback_socket();
  env.acc_broadcast_port = port_of(*broadcast);
  // Objects are looked up under the writer's own prefix, so the sources find what this test wrote
  // and not the objects of a game running on the same machine.
  env.open_map = [prefix = writer.prefix()](std::string_view name) {
    return platform::map_shared_memory(name, prefix);
  };
  const auto pages =
      acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, demo_car::demo_step_at(20));
  ASSERT_TRUE(writer.write("Local\\acpmf_physics", pages.physics));
  ASSERT_TRUE(writer.write("Local\\acpmf_graphics", pages.graphics));
  ASSERT_TRUE(writer.write("Local\\acpmf_static", pages.static_page));
  ASSERT_TRUE(writer.write("LMU_Data", varnell_test::demo_lmu_block()));
  ASSERT_TRUE(writer.write("Local\\IRSDKMemMapFileName", varnell_test::demo_iracing_image()));
  for (const model::GameId game :
       {model::GameId::Acc, model::GameId::Lmu, model::GameId::IRacing}) {
    auto opened = open_game_source(game, std::nullopt, std::nullopt, env);
    ASSERT_TRUE(opened.ok());
    // The objects were filled before the source opened, so the very first poll must give exactly
    // one frame.
    EXPECT_EQ(poll_game_source(*opened).size(), 1u) << model::game_id_str(game);
  }
  // An object cut under the mapping: the source drops its maps instead of faulting.
  auto lmu = open_game_source(model::GameId::Lmu, std::nullopt, std::nullopt, env);
  ASSERT_TRUE(lmu.ok());
  // The cut has to come after the open, so that the source already holds a mapping made at the old
  // size.
  ASSERT_TRUE(writer.resize("LMU_Data", 4096));
  EXPECT_TRUE(poll_game_source(*lmu).empty());
  EXPECT_FALSE(std::get<SharedMemoryGameSource>(*lmu).maps);
}

// Sends `datagrams` to the port again and again until stopped.
struct Sender {
  // The thread captures `this`, so it works on the `stop` of this very object. Sending is repeated
  // because the devtools command starts later and binds its port at an unknown moment; send errors
  // are ignored for the same reason.
  Sender(std::uint16_t port, std::vector<std::vector<std::uint8_t>> datagrams)
      : thread([this, port, datagrams = std::move(datagrams)] {
          auto socket = loopback_socket();
          while (!stop) {
            for (const auto& d : datagrams) (void)socket->send_to(d, {kLoopback, port});
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  // `stop` must be set before the join, or the loop would never end. The join then waits at most
  // for the current round of sends and its 20 ms sleep.
  ~Sender() {
    stop = true;
    thread.join();
  }
  // Declared before `thread` on purpose of order: members are initialised in this order, and the
  // new thread reads `stop` at once.
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST(DevtoolsLoopback, ListenPrintsTheStatusAndFrames) {
  const std::uint16_t port = free_port();
  Sender sender(port, f1::demo::encode_demo_f1_packets(demo_car::demo_step_at(10)));
  // The command ends after two frames or five seconds. The sender repeats the same demo step, so
  // the frame count below shows that repeated datagrams still give frames.
  const auto r = varnell_test::run_devtools(
      {"listen", "f1", "--port", std::to_string(port), "--frames", "2", "--seconds", "5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["frames"].size(), 2u);
  EXPECT_EQ(json["status"]["game"], "f1");
  EXPECT_EQ(json["status"]["localPort"], port);
  EXPECT_EQ(json["status"]["state"], "CONNECTED");
}

TEST(DevtoolsLoopback, ListenRefusesAssettoCorsaWithoutAPrivateIp) {
  const auto r = varnell_test::run_devtools({"listen", "ac", "--ip", "8.8.8.8"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "error: conn.msg.pcIpRequired\n");
}

TEST(DevtoolsLoopback, DetectRecognisesF1OnItsPort) {
  const std::uint16_t port = free_port();
  Sender sender(port, f1::demo::encode_demo_f1_packets(demo_car::demo_step_at(10)));
  // The test sends only to the F1 port. Forza gets another free port that stays silent here, so F1
  // is the game left to detect.
  const auto r = varnell_test::run_devtools({"detect", "--f1-port", std::to_string(port),
                                             "--forza-port", std::to_string(free_port()),
                                             "--ams2-port", "0", "--seconds", "5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["detected"], "f1");
  EXPECT_EQ(json["status"]["localPort"], port);
}

TEST(DevtoolsDemoGame, EveryGameGivesFramesAndGt7IsRefused) {
  for (const char* game : {"f1", "forza", "fh", "ac", "acc", "acevo", "ams2", "lmu", "iracing"}) {
    const auto r = varnell_test::run_devtools({"demo", "--game", game, "--steps", "60"});
    ASSERT_EQ(r.exit_code, 0) << game << r.err;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["game"], game);
    EXPECT_EQ(json["steps"], 60);
    // Only a count above zero is required, not one frame for each of the 60 steps.
    EXPECT_GT(json["frames"].get<int>(), 0) << game;
    EXPECT_TRUE(json["last"].is_object());
  }
  // Each of these command lines must end with exit code 2: a game that `--game` refuses, two
  // options that don't go with `--game`, and a step count of zero. The last argument names the
  // failing case.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"demo", "--game", "gt7"},
                                              {"demo", "--game", "f1", "--laps", "2"},
                                              {"demo", "--game", "f1", "--analyse"},
                                              {"demo", "--game", "f1", "--steps", "0"}})
    EXPECT_EQ(varnell_test::run_devtools(bad).exit_code, 2) << bad.back();
}

}  // namespace
}  // namespace varnell_core::games::source
