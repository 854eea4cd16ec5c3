#pragma once

// iRacing's memory-mapped file: a 112-byte header, a table of variable headers, the
// session-info text and up to four variable buffers that the game fills in rotation. The
// live read copies what it needs out of the view and checks afterwards that the game did
// not rewrite it meanwhile; every count, offset and length of the header is outside input
// and checked before a copy. Engine thread only: one `IracingReaderState` per live source.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "games/game_frame.h"
#include "games/iracing/iracing_position.h"
#include "games/iracing/iracing_session_info.h"
#include "games/iracing/iracing_vars.h"
#include "platform/shared_memory.h"

namespace varnell_core::games::iracing {

inline constexpr std::size_t kIracingHeaderSize = 112;
inline constexpr std::size_t kIracingMaxBuffers = 4;
inline constexpr std::uint32_t kIracingStatusConnected = 1;  // bit 0 of `status`

struct IracingBufferDescriptor {
  std::int32_t tick_count = 0;  // signed, compared as such
  std::int32_t buf_offset = 0;  // 0 when the game wrote a negative one

  bool operator==(const IracingBufferDescriptor&) const = default;
};

// The header as read: every length, count and offset taken as 0 when negative, `buf_count`
// at most 4.
struct IracingHeader {
  std::int32_t version = 0;
  std::int32_t status = 0;
  std::int32_t tick_rate = 0;
  std::int32_t session_info_update = 0;
  std::int32_t session_info_len = 0;
  std::int32_t session_info_offset = 0;
  std::int32_t var_count = 0;
  std::int32_t var_header_offset = 0;
  std::int32_t buf_count = 0;
  std::int32_t buf_len = 0;
  std::array<IracingBufferDescriptor, kIracingMaxBuffers> buffers{};

  bool connected() const { return (status & kIracingStatusConnected) != 0; }
};

IracingHeader read_iracing_header(std::span<const std::uint8_t, kIracingHeaderSize> bytes);

// The index of the newest of the first `buf_count` (1 to 4) buffers: the greatest tick
// count, the later descriptor on equal counts.
std::size_t newest_iracing_buffer(const IracingHeader& header);

// A complete image read at once (the demo's path, and tools).
struct IracingSnapshot {
  IracingHeader header;
  IracingVarMap vars;
  std::string session_info;
  std::vector<std::uint8_t> buffer;  // a copy of the newest variable buffer
};

// What a live reader keeps between polls.
struct IracingReaderState {
  IracingVarMap vars;
  std::int32_t vars_var_count = 0;  // the key `vars` was built for
  std::int32_t vars_var_header_offset = 0;
  IracingSessionInfo session_info;
  bool session_info_valid = false;
  std::int32_t session_info_update = 0;   // the counter `session_info` was parsed for
  std::optional<std::int32_t> last_tick;  // of the last buffer turned into a frame
  IracingPositionEstimator estimator;
};

// One poll of the live mapping: a frame of the newest buffer when its tick is new and the
// copy is consistent, none otherwise (the next poll tries again).
std::optional<GameFrame> poll_iracing_memory(IracingReaderState& state,
                                             platform::SharedMemoryView& view);

// A complete image; none when it is shorter than the header, when the variable table, the
// session-info area or the newest buffer does not lie inside it, or with no buffer.
std::optional<IracingSnapshot> read_iracing_snapshot(std::span<const std::uint8_t> image);

// A copy of `length` bytes at `offset` of the view; none when the range overflows or lies
// beyond it.
std::optional<std::vector<std::uint8_t>> copy_mapped_range(platform::SharedMemoryView& view,
                                                           std::uint64_t offset,
                                                           std::uint64_t length);

}  // namespace varnell_core::games::iracing
