/*
 * Takes the four tread temperatures out of a copied memory block and puts them over the tyre
 * values of a frame. The read gives four temperatures or nothing, so the write needs no check per
 * wheel. Neither function keeps state.
 */
#include "games/ams2/ams2_tread.h"

#include <algorithm>
#include <cmath>

#include "games/ams2/ams2_wire.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::ams2 {

std::optional<std::array<double, 4>> read_pcars2_tread_block(std::span<const std::uint8_t> copy,
                                                             int viewed,
                                                             std::uint32_t sequence_before) {
  const auto version = ams2_read<std::uint32_t>(copy, 0);
  if (!version || *version < 10 || *version > 14) return std::nullopt;
  const auto game_state = ams2_number<std::uint32_t>(copy, 8);
  // Without the size test a missing field at 20 would read as 0 and match viewed participant 0.
  if ((game_state != 2 && game_state != 3) || viewed < 0 || copy.size() < 24) return std::nullopt;
  if (ams2_number<std::int32_t>(copy, 20) != viewed || sequence_before % 2 != 0)
    return std::nullopt;
  // The size comes first, since a counter past the end reads as 0 and would equal a
  // sequence_before of 0.
  if (copy.size() < kPcars2BlockMinSize ||
      ams2_number<std::uint32_t>(copy, 7320) != sequence_before)
    return std::nullopt;
  std::array<double, 4> out{};
  for (std::size_t w = 0; w < 4; ++w) {
    const auto kelvin = ams2_finite_f32(copy, 7200 + 4 * w);
    if (!kelvin || !(*kelvin > 0)) return std::nullopt;
    out[w] = *kelvin - 273.15;
  }
  return out;
}

void apply_ams2_shared_tread(GameFrame& frame, const std::array<double, 4>& celsius) {
  constexpr std::size_t kFirst = normalized::channel_index("tyres.fl.temperature");
  for (std::size_t w = 0; w < 4; ++w) {
    // Relies on the four temperature channels having consecutive indexes in wheel order.
    frame.values[kFirst + w] = celsius[w];
    frame.input.tyre_temp[w] = static_cast<float>(celsius[w]);
  }
  std::erase_if(frame.meta,
                [](const TextChannel& t) { return t.first == "tyres.temperatureSource"; });
  frame.meta.emplace_back("tyres.temperatureSource", "ams2SharedTread");
}

}  // namespace varnell_core::games::ams2
