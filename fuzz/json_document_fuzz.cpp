// Any bytes through the JSON kit: free value trees, the record reader, and the writer's
// round trip of whatever parses.
#include <cstdint>
#include <string_view>

#include "json/json.h"

namespace json = varnell_core::json;

namespace {

// Holds the same four names that read_probe asks for, so a field added there belongs here too.
constexpr std::string_view kFields[] = {"id", "name", "points", "kind"};
constexpr std::string_view kKinds[] = {"a", "b", "c"};

struct Probe {
  std::string id;
  // Rows may differ in length: [[1,2],[3]] gives inner vectors of two and one numbers.
  std::vector<std::vector<double>> points;
  std::size_t kind = 0;
};

// The return type carries no failure, so a bad field shows up in the result of json::read_text,
// not in the Probe.
Probe read_probe(const json::Node& node) {
  json::Fields f(node, kFields, "struct Probe");
  Probe p;
  p.id = f.require("id", json::as_string);
  p.points = f.or_default(
      "points",
      [](const json::Node& n) {
        return json::as_array(
            n, [](const json::Node& pt) { return json::as_array(pt, json::as_f64); });
      },
      std::vector<std::vector<double>>{});
  p.kind = f.or_default(
      "kind", [](const json::Node& n) { return json::as_enum(n, kKinds, true); }, std::size_t{0});
  (void)f.optional("name", json::as_u8);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse(text);
  if (value) {
    const std::string compact = json::dump(*value);
    auto again = json::parse(compact);
    // Compares the two dumps, not the input, because spacing in the input need not survive the
    // first dump.
    if (!again || json::dump(*again) != compact) __builtin_trap();
    (void)json::dump_pretty(*value);
    (void)json::read_value(*value, read_probe);
  } else {
    (void)json::json_error_text(value.error());
  }
  // Runs even when parse refused the text, so the record reader meets malformed input as well.
  auto record = json::read_text(text, read_probe);
  if (!record) (void)json::json_error_text(record.error());
  return 0;
}
