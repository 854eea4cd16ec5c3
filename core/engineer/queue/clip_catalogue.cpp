/*
 * Finds a clip by its id at run time with a binary search, and checks at compile time the sort
 * order that search depends on.
 */
#include "engineer/queue/clip_catalogue.h"

#include <algorithm>

namespace varnell_core::engineer::queue {

static_assert(std::is_sorted(kClipCatalogue.begin(), kClipCatalogue.end(),
                             [](const ClipSpec& a, const ClipSpec& b) { return a.id < b.id; }));

std::optional<ClipId> find_clip(std::string_view id) {
  const auto* it = std::lower_bound(kClipCatalogue.begin(), kClipCatalogue.end(), id,
                                    [](const ClipSpec& c, std::string_view v) { return c.id < v; });
  // The search stops at the first id not below the wanted one, which may be another clip.
  if (it == kClipCatalogue.end() || it->id != id) return std::nullopt;
  return ClipId{static_cast<std::uint8_t>(it - kClipCatalogue.begin())};
}

}  // namespace varnell_core::engineer::queue
