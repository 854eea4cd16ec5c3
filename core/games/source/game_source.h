#pragma once

// The live sources of the nine games other than GT7: a UDP socket (listening, or the
// Assetto Corsa request conversation) or the game's named shared memory. The engine opens
// one, polls it once per loop pass and asks it for its status; dropping it closes
// everything it holds. Engine thread only; nothing here locks.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "games/ac/ac_udp.h"
#include "games/acc/acc_memory.h"
#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/ams2/ams2_state.h"
#include "games/f1/f1_state.h"
#include "games/forza/forza_packet.h"
#include "games/game_frame.h"
#include "games/iracing/iracing_memory.h"
#include "model/engine_status.h"
#include "model/game_id.h"
#include "platform/ip_address.h"
#include "platform/monotonic_clock.h"
#include "platform/shared_memory.h"
#include "platform/udp_socket.h"

namespace varnell_core::games::source {

using Instant = platform::MonotonicClock::time_point;

inline constexpr std::size_t kUdpReceiveBuffer = 2'048;
inline constexpr std::size_t kUdpReadsPerPoll = 256;
inline constexpr std::chrono::milliseconds kUdpReceiveTimeout{5};
inline constexpr std::chrono::milliseconds kUdpReadBudget{4};
inline constexpr std::uint64_t kConnectedMaxAgeMs = 3'000;
inline constexpr std::uint64_t kAcSilenceMs = 2'000;
inline constexpr std::uint64_t kShmCloseAfterMs = 10'000;
inline constexpr std::chrono::seconds kReopenInterval{1};

// Opens one named mapping ("Local\acpmf_physics", ...); none when it does not exist.
using MapOpener = std::function<std::unique_ptr<platform::SharedMemoryView>(std::string_view)>;

// What the sources use of the system; every pointer must outlive the sources built on it.
// Tests hand in scripted sockets, a manual clock and in-memory views.
struct SourceEnvironment {
  platform::MonotonicClock* clock = &platform::steady_clock();
  platform::UdpSocketFactory* sockets = &platform::system_udp_sockets();
  MapOpener open_map = [](std::string_view name) { return platform::map_shared_memory(name); };
  std::optional<std::uint16_t> ac_game_port;  // none: the registry's; loopback tests set one
  // ACC's broadcasting port on 127.0.0.1; none: the game's 9000. Loopback tests set one.
  std::optional<std::uint16_t> acc_broadcast_port;
};

// Automobilista 2's parser state with the instant of its first parsed datagram (inside).
using GameParserState =
    std::variant<f1::F1State, forza::ForzaLapState, ac::AcUdpState, ams2::Ams2ParserState>;

struct UdpGameSource {
  model::GameId game = model::GameId::F1;
  std::uint16_t local_port = 0;
  std::unique_ptr<platform::UdpSocket> socket;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kUdpReceiveBuffer);
  GameParserState parser;
  std::optional<platform::SocketAddress> peer;  // request mode only
  bool subscribed = false;
  std::optional<Instant> last_request;
  std::uint64_t accepted = 0;
  std::uint64_t ignored = 0;
  std::uint64_t frames = 0;
  std::optional<Instant> rate_window_start;
  std::uint64_t rate_window_count = 0;
  double rate = 0;
  std::optional<Instant> last_accepted;
  // Automobilista 2's local tyre block.
  std::unique_ptr<platform::SharedMemoryView> tyre_map;
  std::optional<Instant> tyre_map_tried;
  std::optional<std::uint32_t> tyre_sequence;
  std::optional<Instant> tyre_sequence_since;
  std::optional<std::pair<platform::SocketAddress, bool>> local_sender;  // last sender, local?
  SourceEnvironment env;
};

using ViewPtr = std::unique_ptr<platform::SharedMemoryView>;

// Assetto Corsa or ACC through the three "acpmf" pages.
struct AcFamilyMaps {
  acc::AcLayout layout = acc::AcLayout::Acc;
  ViewPtr physics, graphics, static_page;
  std::optional<std::vector<std::uint8_t>> static_copy;
  std::optional<Instant> static_copied_at;
  std::optional<std::int32_t> last_packet_id;
  std::unique_ptr<acc_broadcast::AccBroadcastClient> client;  // polled for ACC only
};

struct AcevoMaps {
  ViewPtr physics, graphics, static_page;
  std::optional<std::uint32_t> last_physics_id, last_graphics_id;
};

struct LmuMarkers {
  std::uint64_t elapsed = 0, player = 0;
  std::uint32_t vehicles = 0;
  std::uint8_t flag = 0;
  bool operator==(const LmuMarkers&) const = default;
};

struct LmuBlockMaps {
  ViewPtr block;
  std::optional<LmuMarkers> last_markers;
};

struct Rf2PairMaps {
  ViewPtr telemetry, scoring;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_pair;
};

struct IracingMaps {
  ViewPtr memory;
  iracing::IracingReaderState reader;
};

using SharedMemoryMaps =
    std::variant<AcFamilyMaps, AcevoMaps, LmuBlockMaps, Rf2PairMaps, IracingMaps>;

struct SharedMemoryGameSource {
  model::GameId game = model::GameId::Acc;
  std::optional<SharedMemoryMaps> maps;
  Instant reopen_at{};
  std::uint64_t frames = 0;
  std::optional<Instant> rate_window_start;
  std::uint64_t rate_window_count = 0;
  double rate = 0;
  std::optional<Instant> last_frame;
  SourceEnvironment env;
};

using GameSource = std::variant<UdpGameSource, SharedMemoryGameSource>;

// Opens the game's source. `port` replaces a listening game's registered port (the engine
// passes only ports above 1023); `ip` is Assetto Corsa's PC. Fails with a message key.
Result<GameSource> open_game_source(model::GameId game, std::optional<std::uint16_t> port,
                                    std::optional<platform::IpAddress> ip,
                                    const SourceEnvironment& env = {});

std::vector<GameFrame> poll_udp_source(UdpGameSource& source);
std::vector<GameFrame> poll_shared_memory_source(SharedMemoryGameSource& source);
std::vector<GameFrame> poll_game_source(GameSource& source);

model::EngineStatus udp_source_status(const UdpGameSource& source);
model::EngineStatus shm_source_status(const SharedMemoryGameSource& source);
model::EngineStatus game_source_status(const GameSource& source);
model::GameId game_source_game(const GameSource& source);

// A UDP socket on 0.0.0.0:`port` with the 5 ms receive time-out, broadcast allowed.
Result<std::unique_ptr<platform::UdpSocket>, platform::SocketError> bind_udp_listener(
    platform::UdpSocketFactory& sockets, std::uint16_t port);
std::optional<GameParserState> new_game_parser_state(model::GameId game);
bool game_packet_accepted(model::GameId game, std::span<const std::uint8_t> datagram);
// Automobilista 2 counts `elapsed_ms` from its state's first datagram.
std::optional<GameFrame> parse_udp_packet(GameParserState& parser,
                                          std::span<const std::uint8_t> datagram, Instant now);
std::optional<SharedMemoryMaps> open_shared_memory_maps(model::GameId game,
                                                        const SourceEnvironment& env);

// One variant's read; at most one frame. Exposed for the fuzz target and tests.
std::optional<GameFrame> read_shared_memory_maps(SharedMemoryMaps& maps, Instant now);
// False when a view's object shrank under the mapping (a copy would fault).
bool shared_memory_maps_intact(SharedMemoryMaps& maps);

// Private, loopback and link-local senders (IPv4 and IPv6).
bool sender_allowed(const platform::IpAddress& ip);

// A listen-mode UDP source around an already bound socket.
UdpGameSource listening_source(model::GameId game, std::uint16_t port,
                               std::unique_ptr<platform::UdpSocket> socket, GameParserState parser,
                               const SourceEnvironment& env);
SharedMemoryGameSource shared_memory_source(model::GameId game,
                                            std::optional<SharedMemoryMaps> maps,
                                            const SourceEnvironment& env);

}  // namespace varnell_core::games::source
