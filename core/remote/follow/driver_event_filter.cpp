/*
 * Judges a driver's event text by parsing it and looking its kind up in a list prepared once at
 * construction. The parse only yields a yes or no; the text is not rebuilt from it.
 */
#include "remote/follow/driver_event_filter.h"

#include <algorithm>
#include <array>

#include "json/json.h"
#include "json/record.h"
#include "util/unicode.h"

namespace varnell_core::remote::follow {

namespace {

constexpr std::array<std::string_view, 2> kEnvelopeKeys{"d", "t"};
constexpr json::RecordShape kEnvelopeShape{"an event", kEnvelopeKeys};

// A member given twice among all of the object's keys, not only "d" and "t": the page's parser
// keeps the last of them, a reader here might keep the first.
bool has_repeated_key(const json::Node& object) {
  // The views point into the object's own keys, so no key text is copied; sorting puts equal names
  // side by side for adjacent_find.
  std::vector<std::string_view> keys;
  keys.reserve(object.members.size());
  for (const json::NodeMember& member : object.members) keys.emplace_back(member.key);
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

}  // namespace

DriverEventFilter::DriverEventFilter(std::vector<std::string> engine_kinds)
    : kinds_(std::move(engine_kinds)) {
  // The order matters: unique only removes neighbours and binary_search needs sorted input, so the
  // driver-state kind is added before the sort. Kinds b, frame, a end up as a, b, driverState.
  std::erase(kinds_, "frame");
  kinds_.emplace_back(kDriverStateKind);
  std::sort(kinds_.begin(), kinds_.end());
  kinds_.erase(std::unique(kinds_.begin(), kinds_.end()), kinds_.end());
}

bool DriverEventFilter::passes(std::string_view text) const {
  auto parsed = json::parse_node(text);
  if (!parsed) return false;
  const json::Node& root = *parsed;
  if (!root.is_object() || has_repeated_key(root)) return false;
  try {
    const json::Record record(root, kEnvelopeShape);
    // Index 1 is "t" in kEnvelopeKeys; reordering that array would make this read another member.
    const json::Node* kind = record.get(1);
    if (!kind || !kind->is_string()) return false;
    const std::string_view name = kind->text;
    return std::binary_search(kinds_.begin(), kinds_.end(), name);
  } catch (const json::ReadError&) {
    return false;
  }
}

std::string driver_event_text(std::string_view bytes) { return util::utf8_lossy(bytes); }

bool is_compact_driver_state(std::string_view text) {
  return text.find(R"("t":"driverState")") != std::string_view::npos;
}

}  // namespace varnell_core::remote::follow
