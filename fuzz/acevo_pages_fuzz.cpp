// The three AC EVO pages through parse_acevo_memory.
//
// Input: the page set of page_set.h. Besides no crash and no read past a page: a frame
// never holds an infinite value, its lap fraction lies in 0..1, it has at most five texts
// and no standings, and pages shorter than the minimums give the all-absent frame.
#include <cmath>
#include <cstdint>
#include <span>

#include "games/acevo/acevo_memory.h"
#include "model/session_input_json.h"
#include "page_set.h"

namespace model = varnell_core::model;

namespace acevo = varnell_core::games::acevo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const varnell_fuzz::PageSet pages = varnell_fuzz::split_pages({data, size});
  const auto frame = acevo::parse_acevo_memory(pages.physics, pages.graphics, pages.static_page);
  bool any = !frame.meta.empty();
  for (double v : frame.values) {
    if (std::isinf(v)) __builtin_trap();
    any = any || !std::isnan(v);
  }
  const bool short_pages = pages.physics.size() < acevo::kAcevoPhysicsSize ||
                           pages.graphics.size() < acevo::kAcevoGraphicsMinSize ||
                           pages.static_page.size() < acevo::kAcevoStaticSize;
  if (short_pages && (any || !(frame.input == varnell_core::model::SessionInput{})))
    __builtin_trap();
  const auto& fraction = frame.input.lap_fraction;
  if (fraction && !(*fraction >= 0 && *fraction <= 1)) __builtin_trap();
  if (frame.meta.size() > 5 || frame.standings) __builtin_trap();
  (void)varnell_core::model::session_input_json(frame.input);
  return 0;
}
