/*
 * Parses a whole log image held in memory into strings and float samples. read_log checks the size
 * and marker, takes the header texts, follows the header's pointer to the event block and from
 * there to the venue block, then walks the channel list and copies each channel's samples. The
 * result owns its data, so the buffer may go away afterwards.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/ld_bytes.h"

// A reader of MoTeC i2 ".ld" logs of our own, written from the file layout alone (header
// pointers, the doubly linked channel blocks, f32 data): the outside view of an exported
// log. Nothing on anything malformed or inconsistent.
namespace varnell_test::ld {

struct ReadChannel {
  std::string name;
  std::string short_name;
  std::string unit;
  std::uint16_t rate_hz = 0;
  std::vector<float> samples;
};

struct ReadLog {
  std::string date;
  std::string time;
  std::string driver;
  std::string vehicle;
  std::string venue;
  std::string event;
  std::string session;
  std::string comment;
  std::vector<ReadChannel> channels;
};

inline std::optional<ReadLog> read_log(const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kBlock = 124;
  // text() does no bounds check of its own, so this size test has to come before the fixed header
  // fields, the last of which ends at byte 414.
  if (b.size() < 1762 || u32(b, 0) != 0x40) return std::nullopt;
  ReadLog log;
  log.date = text(b, 94, 16);
  log.time = text(b, 126, 16);
  log.driver = text(b, 158, 64);
  log.vehicle = text(b, 222, 64);
  log.venue = text(b, 350, 64);
  const std::size_t event = u32(b, 36);
  if (event + 1024 + 128 + 2 > b.size()) return std::nullopt;
  log.event = text(b, event, 64);
  log.session = text(b, event + 64, 64);
  log.comment = text(b, event + 128, 1024);
  const std::size_t venue = u16(b, event + 1152);
  if (venue + 64 > b.size() || std::string(text(b, venue, 64)) != log.venue) return std::nullopt;
  const std::uint32_t count = u32(b, 86);
  std::size_t at = u32(b, 8);
  std::size_t previous = 0;
  while (at != 0) {
    // The back link must name the block just left: with the first block at 4276, a second at 4400
    // must hold 4276. The count also ends a chain that runs longer than the header says.
    if (at + kBlock > b.size() || u32(b, at) != previous || log.channels.size() >= count)
      return std::nullopt;
    ReadChannel channel;
    const std::size_t data = u32(b, at + 8);
    const std::size_t samples = u32(b, at + 12);
    if (u16(b, at + 18) != 7 || u16(b, at + 20) != 4) return std::nullopt;  // f32 only
    channel.rate_hz = u16(b, at + 22);
    channel.name = text(b, at + 32, 32);
    channel.short_name = text(b, at + 64, 8);
    channel.unit = text(b, at + 72, 12);
    if (data + 4 * samples > b.size()) return std::nullopt;
    for (std::size_t i = 0; i < samples; ++i) channel.samples.push_back(f32(b, data + 4 * i));
    log.channels.push_back(std::move(channel));
    previous = at;
    at = u32(b, at + 4);
  }
  // The loop turns down a longer chain, this a shorter one.
  if (log.channels.size() != count) return std::nullopt;
  return log;
}

}  // namespace varnell_test::ld
