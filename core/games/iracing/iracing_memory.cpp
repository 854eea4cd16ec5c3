// The header, the snapshot read of a complete image and the live read of the mapping.
#include "games/iracing/iracing_memory.h"

#include <algorithm>

#include "games/iracing/iracing_frame.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::iracing {
namespace {

using gt7::protocol::raw::load_le;
using Header = std::array<std::uint8_t, kIracingHeaderSize>;

constexpr std::size_t kDescriptorsAt = 48;
constexpr std::size_t kDescriptorSize = 16;
constexpr std::size_t kSessionInfoUpdateAt = 12;
constexpr std::uint64_t kLiveAttempts = 3;

std::int32_t not_negative(std::int32_t v) { return v < 0 ? 0 : v; }

// Negatives become 0 before widening; a direct cast of -1 would give 2^64 - 1 and turn a bad
// header field into a huge offset or length.
std::uint64_t u64(std::int32_t v) { return static_cast<std::uint64_t>(not_negative(v)); }

std::uint64_t var_table_bytes(const IracingHeader& h) {
  return u64(h.var_count) * kIracingVarHeaderSize;  // below 2^39: no overflow
}

// offset + length within `size`, without overflowing.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // The second test runs only once offset <= size holds, so the subtraction cannot wrap. With size
  // 200, offset 190 and length 20, it compares 20 with 10 and refuses the range.
  return offset <= size && length <= size - offset;
}

std::optional<IracingHeader> copy_header(platform::SharedMemoryView& view) {
  Header bytes;
  if (!view.copy_to(0, bytes)) return std::nullopt;
  return read_iracing_header(bytes);
}

// Tick count and offset must both match. All four descriptors are searched, whatever `buf_count`
// says, so a buffer that received a new tick during the copy no longer compares equal.
bool holds(const IracingHeader& h, IracingBufferDescriptor chosen) {
  return std::find(h.buffers.begin(), h.buffers.end(), chosen) != h.buffers.end();
}

// Steps 3 and 4 of the live read: the variable map and the session info, when their keys
// changed. False when a range lies outside the view or the text changed while copied.
bool refresh_tables(IracingReaderState& state, const IracingHeader& h,
                    platform::SharedMemoryView& view) {
  // Taken before anything is reloaded, because it decides both steps: a moved session-info counter
  // also rebuilds the variable map, even when that map's own key is unchanged.
  const bool info_stale =
      !state.session_info_valid || state.session_info_update != h.session_info_update;
  if (info_stale || state.vars.empty() || state.vars_var_count != h.var_count ||
      state.vars_var_header_offset != h.var_header_offset) {
    const auto table = view.copy(u64(h.var_header_offset), var_table_bytes(h));
    if (!table) return false;
    // The key is stored only after the table was copied, so a failed copy leaves the old key in
    // place and the next poll tries again.
    state.vars = build_iracing_var_map(*table, u64(h.var_count));
    state.vars_var_count = h.var_count;
    state.vars_var_header_offset = h.var_header_offset;
  }
  if (!info_stale) return true;
  const auto area = copy_mapped_range(view, u64(h.session_info_offset), u64(h.session_info_len));
  if (!area) return false;
  // The game rewrites the text and then moves the counter: a counter that moved while we
  // copied means a torn copy, kept until the next change if it were parsed now.
  std::array<std::uint8_t, 4> update{};
  if (!view.copy_to(kSessionInfoUpdateAt, update) ||
      load_le<std::int32_t>(update.data()) != h.session_info_update) {
    // Clearing the flag makes the next poll treat the text as stale even if the counter then
    // equals the stored one. The variable map built above stays in the state.
    state.session_info_valid = false;
    return false;
  }
  state.session_info = parse_iracing_session_info(copy_session_info_text(*area));
  state.session_info_valid = true;
  // Records the counter seen before the copy, which the check above found unchanged; a later
  // rewrite therefore differs from it and triggers a new parse.
  state.session_info_update = h.session_info_update;
  return true;
}

}  // namespace

// Fields are little-endian 32-bit integers at fixed offsets. The four descriptors start at 48, 64,
// 80 and 96, so the last one ends exactly at byte 112; the first 8 bytes of each are used.
IracingHeader read_iracing_header(std::span<const std::uint8_t, kIracingHeaderSize> bytes) {
  const auto at = [&](std::size_t offset) { return load_le<std::int32_t>(bytes.data() + offset); };
  IracingHeader h;
  h.version = at(0);
  h.status = at(4);
  h.tick_rate = at(8);
  h.session_info_update = at(12);
  h.session_info_len = not_negative(at(16));
  h.session_info_offset = not_negative(at(20));
  h.var_count = not_negative(at(24));
  h.var_header_offset = not_negative(at(28));
  // The cap keeps loops bounded by `buf_count` inside the four-element `buffers` array.
  h.buf_count = std::min<std::int32_t>(not_negative(at(32)), kIracingMaxBuffers);
  h.buf_len = not_negative(at(36));
  for (std::size_t k = 0; k < kIracingMaxBuffers; ++k) {
    const std::size_t d = kDescriptorsAt + kDescriptorSize * k;
    h.buffers[k] = {at(d), not_negative(at(d + 4))};
  }
  return h;
}

std::size_t newest_iracing_buffer(const IracingHeader& header) {
  std::size_t best = 0;
  // Ticks 10, 13, 12, 13 give index 3, since >= lets the later one win. A `buf_count` of 0 would
  // also return 0, which is why both readers test for it before using the result.
  for (std::size_t k = 1; k < static_cast<std::size_t>(header.buf_count); ++k)
    if (header.buffers[k].tick_count >= header.buffers[best].tick_count) best = k;
  return best;
}

std::optional<std::vector<std::uint8_t>> copy_mapped_range(platform::SharedMemoryView& view,
                                                           std::uint64_t offset,
                                                           std::uint64_t length) {
  return view.copy(offset, length);
}

std::optional<GameFrame> poll_iracing_memory(IracingReaderState& state,
                                             platform::SharedMemoryView& view) {
  const auto first = copy_header(view);
  if (!first) return std::nullopt;
  // Dropping the map and the text's validity forces both to be loaded again on reconnection. The
  // last tick and the position estimator are left as they are.
  if (!first->connected()) {
    state.vars.clear();
    state.session_info_valid = false;
    return std::nullopt;
  }
  // The tables come first because the buffer below is decoded through `state.vars`; without
  // current tables no frame is attempted.
  if (!refresh_tables(state, *first, view)) return std::nullopt;

  for (std::uint64_t attempt = 0; attempt < kLiveAttempts; ++attempt) {
    // The header is read anew on each attempt, so a retry picks whichever buffer is newest by then
    // instead of chasing the overwritten one.
    const auto h = copy_header(view);
    if (!h || h->buf_count == 0) return std::nullopt;
    const IracingBufferDescriptor chosen = h->buffers[newest_iracing_buffer(*h)];
    // Tests for equality, not order, so a tick count that starts again from a lower value is still
    // accepted.
    if (state.last_tick == chosen.tick_count) return std::nullopt;
    auto buffer = view.copy(u64(chosen.buf_offset), u64(h->buf_len));
    if (!buffer) return std::nullopt;
    const auto after = copy_header(view);
    if (!after) return std::nullopt;
    if (!holds(*after, chosen)) continue;  // rewritten while copied
    // Set only once the copy proved consistent. After three spoiled attempts it is unchanged, so
    // the next poll can still take that tick.
    state.last_tick = chosen.tick_count;
    GameFrame frame = parse_iracing_memory(state.vars, *buffer, state.session_info);
    // Runs after parsing because it reads the frame's on-track flag, and once per accepted tick,
    // because each call advances the estimator.
    estimate_iracing_position(state.estimator, state.vars, *buffer, frame);
    return frame;
  }
  return std::nullopt;
}

std::optional<IracingSnapshot> read_iracing_snapshot(std::span<const std::uint8_t> image) {
  if (image.size() < kIracingHeaderSize) return std::nullopt;
  IracingSnapshot s;
  s.header = read_iracing_header(image.first<kIracingHeaderSize>());
  const IracingHeader& h = s.header;
  // Each range is checked before its `subspan`, which has undefined behaviour when the range
  // exceeds the span.
  if (!inside(u64(h.var_header_offset), var_table_bytes(h), image.size())) return std::nullopt;
  s.vars = build_iracing_var_map(image.subspan(u64(h.var_header_offset), var_table_bytes(h)),
                                 u64(h.var_count));
  if (!inside(u64(h.session_info_offset), u64(h.session_info_len), image.size()))
    return std::nullopt;
  s.session_info =
      copy_session_info_text(image.subspan(u64(h.session_info_offset), u64(h.session_info_len)));
  if (h.buf_count == 0) return std::nullopt;
  const IracingBufferDescriptor chosen = h.buffers[newest_iracing_buffer(h)];
  if (!inside(u64(chosen.buf_offset), u64(h.buf_len), image.size())) return std::nullopt;
  const auto bytes = image.subspan(u64(chosen.buf_offset), u64(h.buf_len));
  s.buffer.assign(bytes.begin(), bytes.end());
  return s;
}

}  // namespace varnell_core::games::iracing
