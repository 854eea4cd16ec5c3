// iRacing session-info texts: the input as the bytes of a session-info area (decoded as
// the reader decodes it) and as text, each parsed and then used for a frame of the demo
// buffer, so that odd driver lists reach the standings.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "games/demo_car/demo_step.h"
#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/iracing/iracing_frame.h"
#include "games/iracing/iracing_memory.h"

namespace iracing = varnell_core::games::iracing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto demo = iracing::read_iracing_snapshot(
      iracing::demo::build_demo_iracing_memory(varnell_core::games::demo_car::demo_step_at(120)));
  const std::span<const std::uint8_t> area(data, size);
  const auto decoded = iracing::parse_iracing_session_info(iracing::copy_session_info_text(area));
  iracing::parse_iracing_memory(demo->vars, demo->buffer, decoded);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  iracing::parse_iracing_session_info(text);
  return 0;
}
