// Any bytes as a racetrack database CSV file: the circuit conversion under the key chosen by
// the first byte, then the document of that one file. A circuit read has its checks met (at
// least 50 rows, finite values, widths within 0-60 m) and survives the document round trip.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "track/world/world_circuits.h"

namespace world = varnell_core::track::world;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto keys = world::circuit_keys();
  const auto& key = keys[data[0] % keys.size()];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto circuit = world::parse_world_circuit(key.key, key.name, text);
  if (circuit) {
    if (circuit->center.size() < world::kMinCircuitRows ||
        circuit->center.size() > world::kMaxCircuitRows ||
        circuit->left.size() != circuit->center.size() ||
        circuit->right.size() != circuit->center.size())
      __builtin_trap();
    for (std::size_t i = 0; i < circuit->center.size(); ++i) {
      const auto p = circuit->center[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
      for (float w : {circuit->left[i], circuit->right[i]})
        if (!(w >= 0 && w <= world::kMaxCircuitWidthM)) __builtin_trap();
    }
  }
  const std::vector<std::pair<std::string, std::string>> files = {{std::string(key.key), text}};
  auto document = world::build_world_pack(files, "fuzz");
  if (static_cast<bool>(document) != circuit.has_value()) __builtin_trap();
  if (document) {
    const std::string written = world::encode_world_pack_json(*document);
    auto again = world::decode_world_pack(written);
    if (!again || !(*again == *document)) __builtin_trap();
  }
  return 0;
}
