/*
 * Runs the fake console's loop on its own thread: each pass waits briefly for a heartbeat, takes
 * over the requests that the test thread left under the mutex, then sends what is due. The latest
 * accepted heartbeat sets both listener and layout, and nothing is sent before the first one.
 * packet() makes each datagram from a sample record with a fresh id. The mutex is held while state
 * is exchanged, not while packets are built or sent.
 */
#include "fake_console.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "support/gt7_sample_packet.h"

namespace varnell_test {
namespace {

using namespace std::chrono_literals;
using varnell_core::gt7::protocol::raw::PacketType;
using varnell_core::platform::IpAddress;
using varnell_core::platform::SocketAddress;

constexpr auto kStreamFor = 10s;
constexpr auto kPacketEvery = 4ms;

// Every byte not named here maps to C; run() passes only bytes found in supported_.
PacketType layout_of(char byte) {
  switch (byte) {
    case 'A': return PacketType::A;
    case 'B': return PacketType::B;
    case '~': return PacketType::Tilde;
    default: return PacketType::C;
  }
}

}  // namespace

FakeConsole::FakeConsole(std::string supported) : supported_(std::move(supported)) {
  auto& sockets = varnell_core::platform::system_udp_sockets();
  auto opened = sockets.open_udp({IpAddress::v4(127, 0, 0, 1), 0});
  if (!opened) throw std::runtime_error("fake console: " + opened.error().message);
  socket_ = std::move(opened).value();
  (void)socket_->set_receive_timeout(1ms);
  port_ = socket_->local_address()->port;
  // Started last, since run() uses the socket and the other members at once.
  thread_ = std::thread([this] { run(); });
}

FakeConsole::~FakeConsole() {
  // The flag must be set before the join, or run() would not end.
  stop_ = true;
  thread_.join();
}

void FakeConsole::set_silent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}

void FakeConsole::send_undecipherable(int count) {
  std::lock_guard lock(mutex_);
  undecipherable_ += count;
}

void FakeConsole::send_odd_size(int count) {
  std::lock_guard lock(mutex_);
  odd_size_ += count;
}

std::string FakeConsole::heard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

std::vector<std::uint8_t> FakeConsole::packet(char layout, std::size_t size) {
  const PacketType type = layout_of(layout);
  auto record = gt7_sample_packet(type);
  // fetch_add returns the old count, so ids start at 1. Undecipherable and odd-sized packets take
  // ids too.
  record.packet_id = static_cast<std::int32_t>(packets_sent_.fetch_add(1) + 1);
  auto bytes = varnell_core::gt7::protocol::raw::encode_demo_packet(record);
  // Pads only upwards; size 0 keeps the natural length.
  if (size > bytes.size()) bytes.resize(size, 0);
  // The odd factor gives each id its own seed modulo 2^32: id 1 gives 2654435761, id 2 gives
  // 1013904226.
  return varnell_core::gt7::protocol::decrypt::encrypt_packet(
      bytes, type, static_cast<std::uint32_t>(record.packet_id) * 2654435761u);
}

void FakeConsole::run() {
  std::optional<SocketAddress> listener;
  std::optional<char> layout;
  auto stream_until = std::chrono::steady_clock::now();
  auto next_packet = stream_until;
  std::vector<std::uint8_t> buffer(64);
  while (!stop_) {
    if (auto got = socket_->receive_from(buffer); got && got->size == 1) {
      std::lock_guard lock(mutex_);
      const char byte = static_cast<char>(buffer[0]);
      heard_ += byte;
      if (!silent_ && got->sender.ip.is_v4() && got->sender.ip.bytes[0] == 127 &&
          supported_.find(byte) != std::string::npos) {
        listener = got->sender;
        layout = byte;
        stream_until = std::chrono::steady_clock::now() + kStreamFor;
      }
    }
    int undecipherable = 0, odd_size = 0;
    bool silent = false;
    {
      std::lock_guard lock(mutex_);
      silent = silent_;
      // Swapping with zero takes the count and clears it in one step. Counts taken before a
      // listener exists are dropped by the `continue` below.
      std::swap(undecipherable, undecipherable_);
      std::swap(odd_size, odd_size_);
    }
    if (!listener || !layout) continue;
    for (int i = 0; i < undecipherable; ++i) {
      auto bytes = packet(*layout, 0);
      for (std::size_t j = 0; j < bytes.size(); ++j)
        if (j < 64 || j >= 68) bytes[j] ^= 0x5A;  // a different keystream; the seed stays
      (void)socket_->send_to(bytes, *listener);
    }
    for (int i = 0; i < odd_size; ++i)
      (void)socket_->send_to(packet(*layout, packet_size(layout_of(*layout)) + 14), *listener);
    const auto now = std::chrono::steady_clock::now();
    if (!silent && now < stream_until && now >= next_packet) {
      (void)socket_->send_to(packet(*layout, 0), *listener);
      // Counted from now, not from the planned time, so a late pass causes no burst to catch up.
      next_packet = now + kPacketEvery;
    }
  }
}

}  // namespace varnell_test
