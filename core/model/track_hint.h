#pragma once

#include <optional>
#include <string>

namespace varnell_core::model {

// The game's own identity of the track, when the game reports one.
struct TrackHint {
  std::string id;  // compared byte for byte
  std::optional<std::string> name;
  friend bool operator==(const TrackHint&, const TrackHint&) = default;
};

}  // namespace varnell_core::model
