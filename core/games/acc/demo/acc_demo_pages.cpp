/*
 * Builds the three shared-memory pages for one demo step, mixing the demo car's values with
 * constants for what the step does not supply. Each page is first sized and zeroed, then filled by
 * its own writer through a PageWriter at the byte offsets of the chosen layout. Fields not written
 * stay 0, and both layouts share most offsets, with ACC's extra fields added on top.
 */
#include "games/acc/demo/acc_demo_pages.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "games/acc/demo/acc_page_writer.h"

namespace varnell_core::games::acc::demo {
namespace {

// The games' "no time" mark, which valid_time rejects along with values below 1.
constexpr std::int32_t kNoTime = std::numeric_limits<std::int32_t>::max();

std::int32_t lap_or_no_time(std::int32_t ms) { return ms > 0 ? ms : kNoTime; }

void write_physics(AcLayout layout, const demo_car::DemoStep& step, PageWriter p) {
  const auto& car = step.car;
  p.put(0, step.step);
  p.put(4, static_cast<float>(car.throttle / 255.0));
  p.put(8, static_cast<float>(car.brake / 255.0));
  p.put(12, car.fuel_level);
  // The mask drops the upper four bits before one is added: a gear byte of 0x43 is written as 4.
  p.put(16, static_cast<std::int32_t>((car.gear & 15) + 1));
  // NaN becomes 0 and huge values stop at the i32 bounds, where a plain cast would be undefined.
  p.put(20, truncated_i32(car.engine_rpm));
  p.put(24, -0.1F);
  // Metres per second to km/h, the inverse of the division in read_driving.
  p.put(28, car.speed * 3.6F);
  for (std::size_t i = 0; i < 3; ++i) p.put(32 + 4 * i, car.velocity[i]);
  p.put(44, 1.1F);
  p.put(48, 0.0F);
  p.put(52, -0.4F);
  for (std::size_t w = 0; w < 4; ++w) {
    p.put(88 + 4 * w, 27.5F);
    p.put(104 + 4 * w, car.wheel_angular_velocity[w]);
    p.put(152 + 4 * w, car.tyre_temp[w]);
    p.put(348 + 4 * w, 420.0F);
  }
  p.put(288, 24.0F);
  p.put(292, 33.0F);
  p.put(564, 0.56F);
  // The two fields that read_rpm_limit_water reads; they stay 0 in the Assetto Corsa layout.
  if (layout == AcLayout::Acc) {
    p.put(588, static_cast<std::int32_t>(car.rpm_alert_max));
    p.put(712, 88.0F);
  }
}

void write_graphics(AcLayout layout, const demo_car::DemoStep& step, PageWriter g) {
  const auto& car = step.car;
  g.put(0, step.step);
  g.put(4, std::int32_t{2});  // live
  g.put(8, std::int32_t{2});
  // Completed laps, so one less than the lap being driven: lap 3 gives 2, and lap 1 or lower gives
  // 0.
  g.put(132, static_cast<std::int32_t>(car.lap_count < 2 ? 0 : car.lap_count - 1));
  g.put(136, std::int32_t{5});
  g.put(140, demo_lap_time_ms(step.car));
  g.put(144, lap_or_no_time(car.last_lap_ms));
  g.put(148, lap_or_no_time(car.best_lap_ms));
  g.put(152, 1'200'000.0F);
  g.put(172, static_cast<std::int32_t>(car.total_laps));
  g.utf16(176, 33, "DHF");
  // Lap progress as a fraction: 1,500 m of 6,000 m gives 0.25. An unknown length of 0 gives 0
  // instead of a division by zero.
  g.put(248,
        step.lap_length_m > 0 ? static_cast<float>(step.lap_distance_m / step.lap_length_m) : 0.0F);
  // Assetto Corsa holds the position at 252, where ACC has the active car count. Without the
  // return, the count below would overwrite x.
  if (layout == AcLayout::Ac) {
    for (std::size_t i = 0; i < 3; ++i) g.put(252 + 4 * i, car.position[i]);
    return;
  }
  g.put(252, std::int32_t{20});  // active cars
  // Each slot takes 12 bytes, so slot 3 puts x, y and z at 292, 296 and 300.
  for (std::size_t i = 0; i < 3; ++i) g.put(256 + 12 * kDemoAccPlayerSlot + 4 * i, car.position[i]);
  // The id in the slot list and the player id at 1216 must agree, since the id is what ties the
  // player to slot 3.
  g.put(976 + 4 * kDemoAccPlayerSlot, kDemoAccPlayerCarId);
  g.put(1216, kDemoAccPlayerCarId);
  g.put(1224, std::int32_t{7});  // green
  g.put(1268, std::int32_t{3});  // traction-control level
  g.put(1276, std::int32_t{0});  // engine map, 0-based
  g.put(1280, std::int32_t{2});  // ABS level
  g.put(1284, 3.1F);
  g.put(1360, std::int32_t{250});
  g.put(1396, std::int32_t{102'345});
  g.put(1400, std::int32_t{0});  // the delta is negative
  g.put(1408, std::int32_t{1});  // lap valid
  g.put(1412, 11.5F);
  g.put(1556, std::int32_t{4});  // grip: damp
  g.put(1560, std::int32_t{1});
  g.put(1564, std::int32_t{2});
  g.put(1568, std::int32_t{4});
  g.put(1580, std::int32_t{1'500});
  g.put(1584, std::int32_t{800});
}

void write_static(AcLayout layout, const demo_car::DemoStep& step, PageWriter s) {
  const bool acc = layout == AcLayout::Acc;
  // classify_ac_static_page reads this version: 1.9 has a minor number of at least 8 and means
  // ACC, while 1.7 leaves the decision to the text at 688.
  s.utf16(0, 15, acc ? "1.9" : "1.7");
  s.utf16(30, 15, acc ? "1.10" : "1.16");
  s.utf16(68, 33, acc ? "porsche_992_gt3_r" : "ks_mazda_mx5_cup");
  s.utf16(134, 33, acc ? "spa" : "magione");
  s.put(412, static_cast<std::int32_t>(step.car.rpm_alert_max) + 300);
  s.put(416, step.car.fuel_capacity);
  // Must stay empty for Assetto Corsa, or version 1.7 would be classified as ACC.
  if (acc) s.utf16(688, 33, "DHF");
}

}  // namespace

// The pages must have their full size before the writers run, because PageWriter drops a field
// that does not fit instead of growing the page.
AccPages build_demo_acc_pages(AcLayout layout, const demo_car::DemoStep& step) {
  AccPages pages;
  pages.physics.assign(kAccPhysicsSize, 0);
  pages.graphics.assign(layout == AcLayout::Acc ? kAccGraphicsSize : kAcGraphicsSize, 0);
  pages.static_page.assign(kAcStaticSize, 0);
  write_physics(layout, step, PageWriter(pages.physics));
  write_graphics(layout, step, PageWriter(pages.graphics));
  write_static(layout, step, PageWriter(pages.static_page));
  return pages;
}

}  // namespace varnell_core::games::acc::demo
