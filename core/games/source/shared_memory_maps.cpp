// Opening each shared-memory game's mappings, and the reads that copy a consistent image
// out of the live views (the game writes them while we copy) for the parsers.
#include <algorithm>
#include <array>
#include <utility>

#include "games/acc/acc_memory.h"
#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acevo/acevo_memory.h"
#include "games/iracing/iracing_memory.h"
#include "games/lmu/lmu_layout.h"
#include "games/lmu/lmu_memory.h"
#include "games/source/game_source.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::source {
namespace {

using platform::SharedMemoryView;

// Tries within one poll while the game keeps writing during the copy. When all are used up the
// poll gives no frame and the next one starts afresh.
constexpr int kAcAttempts = 3;
constexpr int kLmuAttempts = 5;
constexpr std::uint64_t kAcStaticCopy = acc::kAcStaticSize;
// Values of the 32-bit status at offset 4 of the graphics page, for the Assetto Corsa pages and
// the AC EVO ones.
constexpr std::int32_t kAcStatusOff = 0;
constexpr std::int32_t kAcStatusPaused = 3;
constexpr std::uint64_t kLmuMarkersMin = lmu::block::kReady;  // 128,466 bytes
constexpr std::uint64_t kLmuElapsedMarker = 1'700;
constexpr std::uint64_t kLmuVehicleCount = 1'736;
// This is the marker of player 0; player n has its own n times `kTelemetrySize` bytes further on.
constexpr std::uint64_t kLmuPlayerMarker = 128'480;  // 12 bytes into the player's record
// Highest slot in the vehicle array. A larger index byte is lowered to it, so the marker offset
// stays within the array.
constexpr std::uint64_t kLmuPlayerIndexCap = lmu::block::kMaxVehicles - 1;
// A plugin map is copied whole; the game's maps are a few MiB, a larger one is refused.
constexpr std::uint64_t kRf2MaxCopy = 64ull << 20;

template <class T>
std::optional<T> view_get(SharedMemoryView& view, std::uint64_t offset) {
  // Copies only the field's own bytes out of the live view, so polling a counter does not cost a
  // copy of the page. None when the view refuses the copy.
  std::array<std::uint8_t, sizeof(T)> bytes{};
  if (!view.copy_to(offset, bytes)) return std::nullopt;
  return gt7::protocol::raw::load_le<T>(bytes.data());
}

template <class T>
std::optional<T> bytes_get(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  // The offset is compared first so that the subtraction cannot wrap. For an 8-byte field in 100
  // bytes, offset 92 passes with 8 bytes left and 93 fails with 7.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  return gt7::protocol::raw::load_le<T>(bytes.data() + offset);
}

// A view smaller than `limit` is copied at its own size. A failed copy gives an empty vector, so
// callers have to cope with short data.
std::vector<std::uint8_t> copy_prefix(SharedMemoryView& view, std::uint64_t limit) {
  return view.copy(0, std::min(view.size(), limit)).value_or(std::vector<std::uint8_t>{});
}

struct ViewSet {
  ViewPtr a, b, c;
};

// All three or none: when one name is missing, the views that did open are released with `set`.
std::optional<ViewSet> open_three(const SourceEnvironment& env, std::string_view a,
                                  std::string_view b, std::string_view c) {
  ViewSet set{env.open_map(a), env.open_map(b), env.open_map(c)};
  if (!set.a || !set.b || !set.c) return std::nullopt;
  return set;
}

// AC and ACC publish under the same three names, so opening them does not tell which game is
// running; the content of the static page does. The views are moved into the maps only after that
// check.
std::optional<SharedMemoryMaps> open_ac_family(model::GameId game, const SourceEnvironment& env) {
  auto views =
      open_three(env, "Local\\acpmf_physics", "Local\\acpmf_graphics", "Local\\acpmf_static");
  if (!views) return std::nullopt;
  const auto wanted = game == model::GameId::Acc ? acc::AcLayout::Acc : acc::AcLayout::Ac;
  const auto page = copy_prefix(*views->c, kAcStaticCopy);
  // With ACC running, a request for AC ends here with none, and the other way round.
  if (acc::classify_ac_static_page(page) != wanted) return std::nullopt;
  AcFamilyMaps maps;
  maps.layout = wanted;
  maps.physics = std::move(views->a);
  maps.graphics = std::move(views->b);
  maps.static_page = std::move(views->c);
  // The client gets the environment's sockets and clock, so scripted ones reach it too; its
  // default port stays unless the environment sets one.
  acc_broadcast::AccBroadcastOptions options;
  options.sockets = env.sockets;
  options.clock = env.clock;
  if (env.acc_broadcast_port) options.game.port = *env.acc_broadcast_port;
  maps.client = std::make_unique<acc_broadcast::AccBroadcastClient>(std::move(options));
  return SharedMemoryMaps(std::move(maps));
}

std::optional<SharedMemoryMaps> open_acevo(const SourceEnvironment& env) {
  auto views = open_three(env, "Local\\acevo_pmf_physics", "Local\\acevo_pmf_graphics",
                          "Local\\acevo_pmf_static");
  // Physics and static page must have their full size. The graphics page needs only its minimum,
  // as `read_acevo` copies whatever length it has up to the full one.
  if (!views || views->a->size() < acevo::kAcevoPhysicsSize ||
      views->b->size() < acevo::kAcevoGraphicsMinSize || views->c->size() < acevo::kAcevoStaticSize)
    return std::nullopt;
  AcevoMaps maps;
  maps.physics = std::move(views->a);
  maps.graphics = std::move(views->b);
  maps.static_page = std::move(views->c);
  return SharedMemoryMaps(std::move(maps));
}

std::optional<SharedMemoryMaps> open_lmu(const SourceEnvironment& env) {
  // The game's own block is preferred, but only when it is large enough and a trial copy can be
  // read. Otherwise control falls through to the rFactor 2 plugin maps, which are needed as a
  // pair.
  if (auto block = env.open_map("LMU_Data"); block && block->size() >= lmu::block::kSize) {
    const auto copy = block->copy(0, lmu::block::kSize);
    if (copy && lmu::read_lmu_block(*copy))
      return SharedMemoryMaps(LmuBlockMaps{std::move(block), {}});
  }
  auto telemetry = env.open_map("$rFactor2SMMP_Telemetry$");
  auto scoring = env.open_map("$rFactor2SMMP_Scoring$");
  if (!telemetry || !scoring) return std::nullopt;
  return SharedMemoryMaps(Rf2PairMaps{std::move(telemetry), std::move(scoring), {}});
}

std::optional<SharedMemoryMaps> open_iracing(const SourceEnvironment& env) {
  auto memory = env.open_map("Local\\IRSDKMemMapFileName");
  if (!memory || memory->size() < iracing::kIracingHeaderSize) return std::nullopt;
  // The mapping alone does not prove a running simulator, so the connected bit in the status field
  // at offset 4 must be set as well.
  const auto status = view_get<std::uint32_t>(*memory, 4);
  if (!status || (*status & iracing::kIracingStatusConnected) == 0) return std::nullopt;
  IracingMaps maps;
  maps.memory = std::move(memory);
  return SharedMemoryMaps(std::move(maps));
}

// Gives a frame when the physics packet id has moved since the last poll, or on each poll while
// the game is paused. The id is read before and after the copies to show that physics was not
// rewritten in between.
std::optional<GameFrame> read_ac_family(AcFamilyMaps& m, Instant now) {
  const bool is_acc = m.layout == acc::AcLayout::Acc;
  // Comes before the early returns, so the broadcast conversation goes on while the pages bring
  // nothing new.
  if (is_acc && m.client) acc_broadcast::acc_broadcast_client(*m.client);
  // The static copy is kept between polls and renewed once it is more than `kReopenInterval` old:
  // one taken at 0 s still serves a poll at 1 s, but not one at 1.1 s.
  if (!m.static_copy || !m.static_copied_at || now - *m.static_copied_at > kReopenInterval) {
    m.static_copy = copy_prefix(*m.static_page, kAcStaticCopy);
    m.static_copied_at = now;
  }
  // The packet id takes the first 4 bytes.
  if (m.physics->size() < 4) return std::nullopt;
  const std::uint64_t physics_len = std::min<std::uint64_t>(
      m.physics->size(), is_acc ? acc::kAccPhysicsSize : acc::kAcPhysicsSize);
  const std::uint64_t graphics_len = std::min<std::uint64_t>(
      m.graphics->size(), is_acc ? acc::kAccGraphicsSize : acc::kAcGraphicsSize);
  for (int attempt = 0; attempt < kAcAttempts; ++attempt) {
    const auto packet_id = view_get<std::int32_t>(*m.physics, 0);
    if (!packet_id) return std::nullopt;
    // An empty `last_packet_id` equals no id, so the first poll always goes on. Status 3 lets an
    // unchanged id through, which keeps frames coming during a pause.
    if (m.last_packet_id == *packet_id && view_get<std::int32_t>(*m.graphics, 4) != kAcStatusPaused)
      return std::nullopt;  // unchanged and not paused: nothing new
    auto physics = m.physics->copy(0, physics_len);
    auto graphics = m.graphics->copy(0, graphics_len);
    if (!physics || !graphics) return std::nullopt;
    // With id 41 before the copies and 42 after them, the bytes may mix two updates, so they are
    // thrown away.
    if (view_get<std::int32_t>(*m.physics, 0) != *packet_id) continue;  // torn: again
    // Stored before the status test, so an update seen with the status off counts as handled and
    // is not copied again.
    m.last_packet_id = *packet_id;
    const auto status = bytes_get<std::int32_t>(*graphics, 4);
    if (!status || *status == kAcStatusOff) return std::nullopt;
    GameFrame frame = acc::parse_acc_memory(m.layout, *physics, *graphics, *m.static_copy);
    // Works on the finished frame, so it has to follow the parse.
    if (is_acc && m.client) acc_broadcast::apply_acc_broadcast(*m.client, frame);
    return frame;
  }
  return std::nullopt;
}

// Follows the scheme of `read_ac_family` with two counters: a change in either one makes a new
// frame, and both must hold still during the copies. The status is read from the live view first,
// so a game that is off costs no page copies.
std::optional<GameFrame> read_acevo(AcevoMaps& m) {
  if (m.physics->size() < acevo::kAcevoPhysicsSize) return std::nullopt;
  const auto status = view_get<std::int32_t>(*m.graphics, 4);
  if (!status || *status == kAcStatusOff) return std::nullopt;
  if (m.static_page->size() < acevo::kAcevoStaticSize) return std::nullopt;
  const std::uint64_t graphics_len =
      std::min<std::uint64_t>(m.graphics->size(), acevo::kAcevoGraphicsSize);
  for (int attempt = 0; attempt < kAcAttempts; ++attempt) {
    const auto physics_id = view_get<std::uint32_t>(*m.physics, 0);
    const auto graphics_id = view_get<std::uint32_t>(*m.graphics, 0);
    if (!physics_id || !graphics_id) return std::nullopt;
    // Physics 7 with graphics going from 3 to 4 is new; 7 and 3 again is not, unless the game is
    // paused.
    if (m.last_physics_id == *physics_id && m.last_graphics_id == *graphics_id &&
        view_get<std::int32_t>(*m.graphics, 4) != kAcStatusPaused)
      return std::nullopt;
    auto physics = m.physics->copy(0, acevo::kAcevoPhysicsSize);
    auto graphics = m.graphics->copy(0, graphics_len);
    auto static_page = m.static_page->copy(0, acevo::kAcevoStaticSize);
    if (!physics || !graphics || !static_page) return std::nullopt;
    if (view_get<std::uint32_t>(*m.physics, 0) != *physics_id ||
        view_get<std::uint32_t>(*m.graphics, 0) != *graphics_id)
      continue;
    m.last_physics_id = *physics_id;
    m.last_graphics_id = *graphics_id;
    return acevo::parse_acevo_memory(*physics, *graphics, *static_page);
  }
  return std::nullopt;
}

// The four change markers of the block, from the live view or from a copy.
template <class Get>
std::optional<LmuMarkers> lmu_markers(std::uint64_t player, Get&& get) {
  // `get` reads a typed value at an offset and is called with the type spelled out. Sharing this
  // code between the live view and the copy guarantees that both sets of markers come from the
  // same offsets. One unreadable marker makes the whole set empty.
  const auto elapsed = get.template operator()<std::uint64_t>(kLmuElapsedMarker);
  const auto player_marker =
      get.template operator()<std::uint64_t>(kLmuPlayerMarker + lmu::kTelemetrySize * player);
  const auto vehicles = get.template operator()<std::uint32_t>(kLmuVehicleCount);
  const auto flag = get.template operator()<std::uint8_t>(lmu::block::kChangeMarker);
  if (!elapsed || !player_marker || !vehicles || !flag) return std::nullopt;
  return LmuMarkers{*elapsed, *player_marker, *vehicles, *flag};
}

// Copies the large block only when a marker differs from the last ones handled. The markers are
// then taken again from the copy and must equal those read live; otherwise the game wrote in
// between and the attempt is repeated.
std::optional<GameFrame> read_lmu_block_maps(LmuBlockMaps& m) {
  SharedMemoryView& view = *m.block;
  for (int attempt = 0; attempt < kLmuAttempts; ++attempt) {
    if (view.size() < kLmuMarkersMin) return std::nullopt;
    const auto index = view_get<std::uint8_t>(view, lmu::block::kPlayerIndex);
    if (!index) return std::nullopt;
    const std::uint64_t player = std::min<std::uint64_t>(*index, kLmuPlayerIndexCap);
    // 128,488 is where the marker of player 0 ends, 8 bytes after 128,480. The same end for this
    // player must lie inside the view before the marker is read.
    if (view.size() < 128'488 + lmu::kTelemetrySize * player) return std::nullopt;
    const auto live =
        lmu_markers(player, [&]<class T>(std::uint64_t at) { return view_get<T>(view, at); });
    if (!live) return std::nullopt;
    if (m.last_markers == *live) return std::nullopt;
    // The markers lie within a shorter stretch than the block, so the full size is tested
    // separately before the copy.
    if (view.size() < lmu::block::kSize) return std::nullopt;
    auto copy = view.copy(0, lmu::block::kSize);
    if (!copy) return std::nullopt;
    const std::span<const std::uint8_t> bytes(*copy);
    const auto copied =
        lmu_markers(player, [&]<class T>(std::uint64_t at) { return bytes_get<T>(bytes, at); });
    // `live` holds a value here, so an empty `copied` counts as different and also leads to
    // another try.
    if (copied != live) continue;
    // Stored before the block is decoded: one that cannot be read is not tried again until a
    // marker changes.
    m.last_markers = *live;
    auto record = lmu::read_lmu_block(bytes);
    if (!record) return std::nullopt;
    return lmu::parse_lmu_memory(std::move(*record));
  }
  return std::nullopt;
}

// Two counters that frame a write of the map: they are equal when no write is under way.
std::optional<std::pair<std::uint32_t, std::uint32_t>> rf2_pair(SharedMemoryView& view) {
  const auto begin = view_get<std::uint32_t>(view, lmu::rf2::kBeginCounter);
  const auto end = view_get<std::uint32_t>(view, lmu::rf2::kEndCounter);
  if (!begin || !end) return std::nullopt;
  return std::make_pair(*begin, *end);
}

// The counters of the telemetry map set the pace for both maps, so a frame appears only when they
// move. Both sizes are checked on each poll because the maps are copied whole.
std::optional<GameFrame> read_rf2_pair(Rf2PairMaps& m) {
  if (m.telemetry->size() > kRf2MaxCopy || m.scoring->size() > kRf2MaxCopy) return std::nullopt;
  for (int attempt = 0; attempt < kLmuAttempts; ++attempt) {
    const auto pair = rf2_pair(*m.telemetry);
    if (!pair) return std::nullopt;
    // A pair such as (8, 7) means a write has begun and not ended. No wait separates the tries, so
    // a longer write uses them up and the poll gives no frame.
    if (pair->first != pair->second) continue;  // the game is writing
    if (m.last_pair == *pair) return std::nullopt;
    auto telemetry = m.telemetry->copy(0, m.telemetry->size());
    auto scoring = m.scoring->copy(0, m.scoring->size());
    if (!telemetry || !scoring) return std::nullopt;
    // Compares with the pair from before the copies: (7, 7) then (8, 8) means a whole write went
    // by, and the copies are dropped.
    if (rf2_pair(*m.telemetry) != *pair) continue;
    m.last_pair = *pair;
    auto record = lmu::read_rf2_maps(*telemetry, *scoring);
    if (!record) return std::nullopt;
    return lmu::parse_lmu_memory(std::move(*record));
  }
  return std::nullopt;
}

}  // namespace

// None covers both a game whose memory is absent or not ready and a game that is not read this
// way; callers cannot tell the two apart.
std::optional<SharedMemoryMaps> open_shared_memory_maps(model::GameId game,
                                                        const SourceEnvironment& env) {
  switch (game) {
    case model::GameId::Ac:
    case model::GameId::Acc: return open_ac_family(game, env);
    case model::GameId::AcEvo: return open_acevo(env);
    case model::GameId::Lmu: return open_lmu(env);
    case model::GameId::IRacing: return open_iracing(env);
    default: return std::nullopt;
  }
}

// The type held in `maps` picks the reader, and the last `std::get` relies on iRacing being the
// only one left. The readers keep their last counters inside `maps`, so the same object must be
// passed on each poll; fresh maps would give the current data again as new.
std::optional<GameFrame> read_shared_memory_maps(SharedMemoryMaps& maps, Instant now) {
  if (auto* ac_family = std::get_if<AcFamilyMaps>(&maps)) return read_ac_family(*ac_family, now);
  if (auto* evo = std::get_if<AcevoMaps>(&maps)) return read_acevo(*evo);
  if (auto* block = std::get_if<LmuBlockMaps>(&maps)) return read_lmu_block_maps(*block);
  if (auto* pair = std::get_if<Rf2PairMaps>(&maps)) return read_rf2_pair(*pair);
  auto& ir = std::get<IracingMaps>(maps);
  return iracing::poll_iracing_memory(ir.reader, *ir.memory);
}

bool shared_memory_maps_intact(SharedMemoryMaps& maps) {
  return std::visit(
      [](auto& m) {
        using M = std::decay_t<decltype(m)>;
        // The choice is made at compile time because the map types have different members, and a
        // branch for another type would not compile. The final `else` serves iRacing; a new type
        // without a `memory` view needs its own branch.
        if constexpr (std::is_same_v<M, AcFamilyMaps> || std::is_same_v<M, AcevoMaps>)
          return m.physics->intact() && m.graphics->intact() && m.static_page->intact();
        else if constexpr (std::is_same_v<M, LmuBlockMaps>)
          return m.block->intact();
        else if constexpr (std::is_same_v<M, Rf2PairMaps>)
          return m.telemetry->intact() && m.scoring->intact();
        else
          return m.memory->intact();
      },
      maps);
}

}  // namespace varnell_core::games::source
