#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::max {

// One answer of Max: the names of his clips in playing order (each one of `vocabulary.h`, or
// the marker "radio:open") and a text to show beside them (only the names of the cars around).
struct MaxAnswer {
  std::vector<std::string> clips;
  std::optional<std::string> note;
  friend bool operator==(const MaxAnswer&, const MaxAnswer&) = default;
};

// The answer of one clip and no text.
inline MaxAnswer one_clip(std::string_view clip) { return {{std::string(clip)}, std::nullopt}; }

}  // namespace varnell_core::max
