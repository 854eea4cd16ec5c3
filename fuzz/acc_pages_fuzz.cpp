// The three ACC / Assetto Corsa pages through parse_acc_memory in both layouts, and the
// static page through classify_ac_static_page.
//
// Input: the page set of page_set.h. Besides no crash and no read past a page: a frame
// never holds an infinite value, its lap fraction lies in 0..1, it has at most five texts
// and no standings, and the snapshot's lap count is at least 1.
#include <cmath>
#include <cstdint>
#include <span>

#include "games/acc/acc_memory.h"
#include "model/session_input_json.h"
#include "page_set.h"

namespace model = varnell_core::model;

namespace acc = varnell_core::games::acc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const varnell_fuzz::PageSet pages = varnell_fuzz::split_pages({data, size});
  for (const acc::AcLayout layout : {acc::AcLayout::Acc, acc::AcLayout::Ac}) {
    const auto frame =
        acc::parse_acc_memory(layout, pages.physics, pages.graphics, pages.static_page);
    for (double v : frame.values)
      if (std::isinf(v)) __builtin_trap();
    const auto& fraction = frame.input.lap_fraction;
    if (fraction && !(*fraction >= 0 && *fraction <= 1)) __builtin_trap();
    if (frame.meta.size() > 5 || frame.standings || frame.input.lap_count < 1) __builtin_trap();
    (void)varnell_core::model::session_input_json(frame.input);
  }
  (void)acc::classify_ac_static_page(pages.static_page);
  return 0;
}
