// iRacing memory images: the input as a complete image through the snapshot read and the
// frame, then as a live mapping through two polls of one reader, the newest tick moved
// between them (so the second poll reads the buffer again rather than stopping at the
// unchanged tick).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "games/iracing/iracing_frame.h"
#include "games/iracing/iracing_memory.h"
#include "gt7/protocol/raw/byte_order.h"
#include "platform/shared_memory.h"

namespace iracing = varnell_core::games::iracing;
using varnell_core::gt7::protocol::raw::load_le;
using varnell_core::gt7::protocol::raw::store_le;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  if (auto snapshot = iracing::read_iracing_snapshot(image)) {
    const auto info = iracing::parse_iracing_session_info(snapshot->session_info);
    auto frame = iracing::parse_iracing_memory(snapshot->vars, snapshot->buffer, info);
    iracing::IracingPositionEstimator estimator;
    iracing::estimate_iracing_position(estimator, snapshot->vars, snapshot->buffer, frame);
  }

  varnell_core::platform::InMemoryView view({image.begin(), image.end()});
  iracing::IracingReaderState state;
  iracing::poll_iracing_memory(state, view);
  if (view.size() >= iracing::kIracingHeaderSize) {
    for (std::size_t k = 0; k < iracing::kIracingMaxBuffers; ++k) {
      std::uint8_t* tick = view.bytes().data() + 48 + 16 * k;
      store_le<std::uint32_t>(tick, load_le<std::uint32_t>(tick) + 1);
    }
  }
  iracing::poll_iracing_memory(state, view);
  return 0;
}
