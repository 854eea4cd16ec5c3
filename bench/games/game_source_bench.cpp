// The game sources per engine pass: a UDP poll draining 256 waiting F1 25 datagrams
// (recogniser and parser included; targets ≤ 3 µs per datagram), a shared-memory poll that
// gives a frame (targets: ACC ≤ 10 µs, iRacing ≤ 30 µs, LMU ≤ 80 µs with its 324,820-byte
// copy), and one step of each game's demo (targets ≤ 50 µs, LMU ≤ 150 µs).
#include <benchmark/benchmark.h>

#include "games/acc/demo/acc_demo_pages.h"
#include "games/demo/game_demo.h"
#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/source/game_source.h"
#include "games/source/memory_maps.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/udp/fake_network.h"
#include "support/iracing_images.h"
#include "support/lmu_images.h"

namespace model = varnell_core::model;

namespace {

namespace games = varnell_core::games;
namespace source = varnell_core::games::source;
using varnell_core::platform::SocketError;
using varnell_core::platform::SocketErrorKind;

// A socket holding `datagrams` waiting, again after each time it reports nothing more.
class WaitingSocket final : public varnell_core::platform::UdpSocket {
 public:
  // The list must not be empty, since receive_from takes an index modulo its size.
  explicit WaitingSocket(std::vector<std::vector<std::uint8_t>> datagrams)
      : datagrams_(std::move(datagrams)) {}
  // The option setters accept their argument and ignore it; a time-out would have no effect,
  // because receive_from never waits.
  varnell_core::Status<SocketError> set_receive_timeout(std::chrono::milliseconds) override {
    return varnell_core::Unit{};
  }
  varnell_core::Status<SocketError> set_broadcast(bool) override { return varnell_core::Unit{}; }
  varnell_core::Status<SocketError> set_nonblocking(bool) override { return varnell_core::Unit{}; }
  varnell_core::Result<std::size_t, SocketError> send_to(
      std::span<const std::uint8_t> b, const varnell_core::platform::SocketAddress&) override {
    return b.size();
  }
  // Hands out datagrams in list order, kWaiting of them, then reports WouldBlock once and starts
  // over. A poll that reads until WouldBlock therefore finds the same full queue each time, with
  // no refill to pay for between iterations.
  varnell_core::Result<varnell_core::platform::ReceivedDatagram, SocketError> receive_from(
      std::span<std::uint8_t> buffer) override {
    // Call 257 lands here with next_ at 256: it gives no datagram, and the reset makes call 258
    // return datagram 0 again.
    if (next_ == kWaiting) {
      next_ = 0;
      return varnell_core::fail(SocketError{SocketErrorKind::WouldBlock, ""});
    }
    // next_ is 0 to 255 here, so the modulo matters only for a list shorter than kWaiting, and
    // entries from 256 on are not handed out.
    const auto& d = datagrams_[next_++ % datagrams_.size()];
    // A datagram longer than the buffer is cut to fit, and n reports the bytes copied.
    const std::size_t n = std::min(buffer.size(), d.size());
    std::copy_n(d.begin(), n, buffer.begin());
    return varnell_core::platform::ReceivedDatagram{
        n, {varnell_core::platform::IpAddress::v4(192, 168, 1, 5), 20777}};
  }
  varnell_core::Status<SocketError> connect(const varnell_core::platform::SocketAddress&) override {
    return varnell_core::Unit{};
  }
  varnell_core::Result<varnell_core::platform::SocketAddress, SocketError> local_address()
      override {
    return varnell_core::platform::SocketAddress{};
  }

  static constexpr std::size_t kWaiting = 256;

 private:
  std::vector<std::vector<std::uint8_t>> datagrams_;
  std::size_t next_ = 0;
};

void BM_UdpPoll256F1Datagrams(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> datagrams;
  // The size is tested between steps, not between packets, so a step's packets stay together and
  // the list may end above 256.
  for (std::uint32_t n = 1; datagrams.size() < WaitingSocket::kWaiting; ++n)
    for (auto& d : games::f1::demo::encode_demo_f1_packets(games::demo_car::demo_step_at(n)))
      datagrams.push_back(std::move(d));
  // Source and parser state are made once, so each later poll replays the same datagrams into the
  // state the previous poll left.
  auto udp =
      source::listening_source(model::GameId::F1, 20777, std::make_unique<WaitingSocket>(datagrams),
                               *source::new_game_parser_state(model::GameId::F1), {});
  std::size_t frames = 0;
  for (auto _ : state) frames += source::poll_udp_source(udp).size();
  // Counts datagrams, not polls, to compare with the per-datagram target: a poll of 768 µs is 3 µs
  // for each of its 256 datagrams.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * WaitingSocket::kWaiting));
  benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_UdpPoll256F1Datagrams);

// A shared-memory source over in-memory views; `touch` moves the game's change marker
// before every poll so that each poll gives a frame.
template <class Touch>
void run_memory_poll(benchmark::State& state, model::GameId game, varnell_test::MemoryMaps& maps,
                     Touch&& touch) {
  // Each fake is built on the one before it and env points at sockets, so they are declared ahead
  // of the opened source and outlive it.
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net{clock};
  varnell_test::FakeSockets sockets{net};
  source::SourceEnvironment env;
  env.sockets = &sockets;  // the ACC broadcasting client talks to nobody
  env.open_map = maps.opener();
  auto opened = source::open_game_source(game, std::nullopt, std::nullopt, env);
  // A reference into opened, which has to stay alive through the loop; std::get throws if the game
  // opened another kind of source.
  auto& shm = std::get<source::SharedMemoryGameSource>(*opened);
  std::size_t frames = 0;
  for (auto _ : state) {
    touch();
    frames += source::poll_shared_memory_source(shm).size();
  }
  // A poll without a frame has less to do and would flatter the time, so the frames must add up to
  // the iterations.
  if (frames != static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("a poll gave no frame");
}

void BM_SharedMemoryPollAcc(benchmark::State& state) {
  varnell_test::MemoryMaps maps;
  const auto pages = games::acc::demo::build_demo_acc_pages(games::acc::AcLayout::Acc,
                                                            games::demo_car::demo_step_at(120));
  // The physics page is kept by reference because the lambda below changes it between polls; the
  // other two pages stay as built.
  auto& physics = maps.put("Local\\acpmf_physics", pages.physics);
  maps.put("Local\\acpmf_graphics", pages.graphics);
  maps.put("Local\\acpmf_static", pages.static_page);
  run_memory_poll(state, model::GameId::Acc, maps, [&] { ++physics.bytes()[0]; });
}
BENCHMARK(BM_SharedMemoryPollAcc);

void BM_SharedMemoryPollIracing(benchmark::State& state) {
  varnell_test::MemoryMaps maps;
  auto& memory = maps.put("Local\\IRSDKMemMapFileName", varnell_test::demo_iracing_image());
  run_memory_poll(state, model::GameId::IRacing, maps, [&] {
    auto* tick = memory.bytes().data() + 48;  // the first buffer's tick count
    // Raises the whole 32-bit little-endian value, so a carry reaches the next byte, as when 255
    // becomes 256.
    varnell_core::gt7::protocol::raw::store_le<std::int32_t>(
        tick, varnell_core::gt7::protocol::raw::load_le<std::int32_t>(tick) + 1);
  });
}
BENCHMARK(BM_SharedMemoryPollIracing);

void BM_SharedMemoryPollLmu(benchmark::State& state) {
  varnell_test::MemoryMaps maps;
  auto& block = maps.put("LMU_Data", varnell_test::demo_lmu_block());
  run_memory_poll(state, model::GameId::Lmu, maps, [&] { ++block.bytes()[1'700]; });
}
BENCHMARK(BM_SharedMemoryPollLmu);

void BM_DemoGameTick(benchmark::State& state) {
  // The benchmark argument is the numeric value of the GameId, and the cast does not check that
  // such a game exists.
  const auto game = static_cast<model::GameId>(state.range(0));
  auto demo = games::demo::start_game_demo(game);
  for (auto _ : state) benchmark::DoNotOptimize(games::demo::demo_game_tick(demo));
  state.SetLabel(std::string(model::game_id_str(game)));
}
// Both ends are included, giving nine runs; a game whose id lies outside 1 to 9 is not measured
// until the range is widened.
BENCHMARK(BM_DemoGameTick)->DenseRange(1, 9);

}  // namespace
