/*
 * Builds a set of AC EVO pages from one demo step, at the offsets parse_acevo_memory reads. The
 * physics page comes from the ACC demo, as both games share that layout; the graphics and static
 * pages are zero-filled to full size and then written field by field. An offset changed in the
 * parser must change here too.
 */
#include "games/acevo/demo/acevo_demo_pages.h"

#include <utility>

#include "games/acc/demo/acc_demo_pages.h"
#include "games/acc/demo/acc_page_writer.h"
#include "games/acevo/acevo_memory.h"

namespace varnell_core::games::acevo::demo {
namespace {

void write_graphics(const demo_car::DemoStep& step, acc::demo::PageWriter g) {
  const auto& car = step.car;
  g.put(0, step.step);
  g.put(4, std::int32_t{2});  // live
  g.put(24, kDemoAcevoPlayerIdHigh);
  g.put(32, kDemoAcevoPlayerIdLow);
  g.put(120, 95.0F);  // oil temperature
  g.put(124, 4.0F);   // oil pressure
  g.put(184, std::int32_t{-250});
  g.put(188, acc::demo::demo_lap_time_ms(car));
  g.put(192, std::int32_t{102'345});
  g.put(196, car.fuel_level);
  for (std::size_t w = 0; w < 4; ++w) {
    const std::size_t at = 256 * w;
    g.put(228 + at, 27.5F);
    g.put(232 + at, car.tyre_temp[w]);
    g.put(236 + at, 420.0F);
    // The parser takes the compound from the first wheel only, at 256.
    g.utf8(256 + at, 33, "Sport");
  }
  g.put(1244,
        step.lap_length_m > 0 ? static_cast<float>(step.lap_distance_m / step.lap_length_m) : 0.0F);
  g.put(1460, 3.1F);
  g.put(1464, 11.5F);
  g.put(1872, std::int8_t{3});  // traction-control level
  g.put(1874, std::int8_t{2});  // ABS level
  g.put(1880, 0.56F);
  // Undoes the parser's plus one: lap 5 is written as 4 and read back as 5. Laps 0 and 1 both
  // write 0 and come back as 1.
  g.put(2384, static_cast<std::int32_t>(car.lap_count < 2 ? 0 : car.lap_count - 1));
  g.put(2388, std::uint32_t{5});
  g.put(2392, std::uint32_t{20});
  g.put(2396, car.last_lap_ms);
  g.put(2400, car.best_lap_ms);
  g.put(2404, std::int32_t{2});  // green
  g.put(2524, std::int32_t{1'200'000});
  g.put(2544, static_cast<std::int32_t>(car.total_laps));
  // The parser still drops the delta while the current lap time is 0.
  g.put(2764, std::int32_t{-1});  // the delta is valid
  g.utf8(3086, 33, "bmw_m4");
  g.put(3121, std::uint8_t{1});  // lap valid
  for (std::size_t i = 0; i < 3; ++i)
    g.put(3124 + 12 * kDemoAcevoPlayerSlot + 4 * i, car.position[i]);
  g.put(3844, 1.5F);
  g.put(3848, 0.8F);
  g.put(3928, car.fuel_capacity);
  // The same id as at 24 and 32, in the slot that holds the position above; the parser finds the
  // player by this match.
  g.put(3940 + 16 * kDemoAcevoPlayerSlot, kDemoAcevoPlayerIdHigh);
  g.put(3948 + 16 * kDemoAcevoPlayerSlot, kDemoAcevoPlayerIdLow);
}

void write_static(acc::demo::PageWriter s) {
  s.utf8(0, 15, "1.0");
  s.utf8(15, 15, "0.6");
  s.utf8(136, 33, "imola");
  s.utf8(169, 33, "gp");
}

}  // namespace

AcevoPages build_demo_acevo_pages(const demo_car::DemoStep& step) {
  AcevoPages pages;
  pages.physics = std::move(acc::demo::build_demo_acc_pages(acc::AcLayout::Acc, step).physics);
  // The pages need their size before a PageWriter is made over them, and fields left unwritten
  // read as 0.
  pages.graphics.assign(kAcevoGraphicsSize, 0);
  pages.static_page.assign(kAcevoStaticSize, 0);
  write_graphics(step, acc::demo::PageWriter(pages.graphics));
  write_static(acc::demo::PageWriter(pages.static_page));
  return pages;
}

}  // namespace varnell_core::games::acevo::demo
