#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_network.h"
#include "gt7/udp/gt7_source.h"

// A fake network with a scripted console for the GT7 link's tests.
namespace varnell_test {

using namespace std::chrono_literals;
using varnell_core::gt7::protocol::raw::PacketMode;
using varnell_core::gt7::protocol::raw::PacketType;

inline constexpr IpAddress kConsole = IpAddress::v4(192, 168, 1, 30);

// Options that talk to kConsole directly.
inline varnell_core::gt7::udp::Gt7SourceOptions with_console(PacketMode mode = PacketMode::B,
                                                             std::uint64_t interval_ms = 5000) {
  varnell_core::gt7::udp::Gt7SourceOptions options;
  options.console = kConsole;
  options.mode = mode;
  options.heartbeat_interval_ms = interval_ms;
  return options;
}

inline PacketType layout_of_byte(std::uint8_t byte) {
  switch (byte) {
    case 'A': return PacketType::A;
    case 'B': return PacketType::B;
    case '~': return PacketType::Tilde;
    default: return PacketType::C;
  }
}

// A console that answers every heartbeat of a layout it supports with a stream of that
// layout for 10 s; heartbeats of other layouts leave the current stream as it is.
struct ConsoleModel {
  std::string supported = "AB~C";        // heartbeat bytes it answers
  ManualClock::duration silent_until{};  // game not running before this time
  std::optional<std::uint8_t> layout;
  ManualClock::duration stream_until{};

  void heard(const SentDatagram& sent) {
    if (sent.to.ip != kConsole || sent.bytes.size() != 1) return;
    if (sent.at < silent_until) return;
    if (supported.find(static_cast<char>(sent.bytes[0])) == std::string::npos) return;
    layout = sent.bytes[0];
    stream_until = sent.at + 10s;
  }
  bool streaming(ManualClock::duration now) const { return layout && now < stream_until; }
};

// Clock, network, adapters and a console for one test.
struct Gt7Rig {
  ManualClock clock;
  FakeNetwork net{clock};
  FakeSockets sockets{net};
  FakeAdapters adapters;
  ConsoleModel console;
  std::uint32_t next_id = 1;
  bool console_on = false;  // the console model streams into the inbox

  Gt7Rig() {
    net.on_send = [this](const SentDatagram& sent) { console.heard(sent); };
  }

  varnell_core::gt7::udp::Gt7Environment env() { return {&clock, &sockets, &adapters}; }

  varnell_core::gt7::udp::Gt7Source open(varnell_core::gt7::udp::Gt7SourceOptions options) {
    auto opened = varnell_core::gt7::udp::open_gt7_source(options, env());
    if (!opened) throw std::runtime_error("open failed: " + opened.error().text);
    return std::move(opened).value();
  }

  // Steps the clock by `step` until `length` has passed; each step queues one console
  // datagram when the console streams (the first byte is its layout's heartbeat byte),
  // polls, and notes every returned datagram as a good packet of that layout.
  void run(varnell_core::gt7::udp::Gt7Source& source, ManualClock::duration length,
           ManualClock::duration step = 100ms) {
    const auto end = clock.elapsed() + length;
    while (clock.elapsed() < end) {
      clock.advance(step);
      if (console_on && console.streaming(clock.elapsed()))
        net.inbox.push_back(datagram_from(kConsole, {*console.layout, 0, 0}));
      for (const auto& d : varnell_core::gt7::udp::poll_gt7_source(source))
        varnell_core::gt7::udp::note_gt7_packet(source, layout_of_byte(d.bytes[0]), next_id++,
                                                d.sender, false);
    }
  }

  // The layouts the heartbeats to the console asked for, one letter per change, with the
  // clock time of each change.
  std::vector<std::pair<char, ManualClock::duration>> requested_changes() const {
    std::vector<std::pair<char, ManualClock::duration>> out;
    for (const auto& s : net.sent)
      if (s.to.ip == kConsole && s.bytes.size() == 1 &&
          (out.empty() || out.back().first != static_cast<char>(s.bytes[0])))
        out.emplace_back(static_cast<char>(s.bytes[0]), s.at);
    return out;
  }
};

}  // namespace varnell_test
