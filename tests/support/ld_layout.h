#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ld_bytes.h"

// The bytes of a MoTeC i2 log as its layout describes them, field by field, written apart
// from the exporter: the header, the event, venue and vehicle blocks and the channel blocks,
// with the data area left zero for the caller's samples.
namespace varnell_test::ld {

struct LayoutChannel {
  std::string name;
  std::string short_name;
  std::string unit;
};

struct Layout {
  std::string date;  // DD/MM/YYYY
  std::string time;  // HH:MM:SS
  std::string driver;
  std::string car;
  std::string track;
  std::string game;
  std::string lap;  // the lap number's text
  std::uint32_t samples = 1;
  std::vector<LayoutChannel> channels;
};

inline constexpr std::size_t kFirstBlock = 4'276;

// Where the samples of channel `i` begin.
inline std::size_t data_at(const Layout& layout, std::size_t i) {
  return kFirstBlock + 124 * layout.channels.size() + 4 * layout.samples * i;
}

inline std::vector<std::uint8_t> layout_bytes(const Layout& layout) {
  const std::size_t count = layout.channels.size();
  std::vector<std::uint8_t> e(data_at(layout, count), 0);
  const std::string comment = layout.game + " lap " + layout.lap;
  set_u32(e, 0, 0x40);
  set_u32(e, 8, count == 0 ? 0 : kFirstBlock);
  set_u32(e, 12, static_cast<std::uint32_t>(data_at(layout, 0)));
  set_u32(e, 36, 1'762);
  set_u16(e, 64, 1);
  set_u16(e, 66, 0x4240);
  set_u16(e, 68, 15);
  set_u32(e, 70, 8'004);
  set_text(e, 74, "ADL");
  set_u16(e, 82, 420);
  set_u16(e, 84, 0xADB0);
  set_u32(e, 86, static_cast<std::uint32_t>(count));
  set_text(e, 94, layout.date);
  set_text(e, 126, layout.time);
  set_text(e, 158, layout.driver);
  set_text(e, 222, layout.car);
  set_text(e, 350, layout.track);
  set_u32(e, 1'502, 0xC81A4);
  set_text(e, 1'572, comment);
  set_text(e, 1'762, "Varnell - " + layout.game);
  set_text(e, 1'826, "Lap " + layout.lap);
  set_text(e, 1'890, comment);
  set_u16(e, 2'914, 2'916);
  set_text(e, 2'916, layout.track);
  set_u16(e, 4'014, 4'016);
  set_text(e, 4'016, layout.car);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kFirstBlock + 124 * i;
    set_u32(e, at, i == 0 ? 0 : static_cast<std::uint32_t>(at - 124));
    set_u32(e, at + 4, i + 1 == count ? 0 : static_cast<std::uint32_t>(at + 124));
    set_u32(e, at + 8, static_cast<std::uint32_t>(data_at(layout, i)));
    set_u32(e, at + 12, layout.samples);
    set_u16(e, at + 16, static_cast<std::uint16_t>(12'001 + i));
    set_u16(e, at + 18, 7);   // float
    set_u16(e, at + 20, 4);   // bytes per sample
    set_u16(e, at + 22, 20);  // Hz
    set_u16(e, at + 24, 0);   // shift
    set_u16(e, at + 26, 1);   // multiplier
    set_u16(e, at + 28, 1);   // scale
    set_u16(e, at + 30, 0);   // decimal places
    set_text(e, at + 32, layout.channels[i].name);
    set_text(e, at + 64, layout.channels[i].short_name);
    set_text(e, at + 72, layout.channels[i].unit);
  }
  return e;
}

}  // namespace varnell_test::ld
