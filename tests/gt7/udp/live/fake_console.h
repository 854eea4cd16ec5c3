#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"

// A stand-in PlayStation on 127.0.0.1 for the GT7 link's network tests. It listens on a
// free port for heartbeats and, like the console, answers a heartbeat of a layout it
// supports with a stream of enciphered packets of that layout (about 250 a second) to the
// heartbeat's sender for 10 s; heartbeats of other layouts are heard but not answered.
// Sends only to the loopback senders that spoke to it. Runs its own thread.
namespace varnell_test {

class FakeConsole {
 public:
  // `supported`: the heartbeat bytes it answers ("AB~C" for all four layouts).
  explicit FakeConsole(std::string supported);
  ~FakeConsole();
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  std::uint16_t port() const { return port_; }

  // Stops streaming and answering (the game was closed) or starts again.
  void set_silent(bool silent);
  // Queues datagrams for the current listener: ones that do not decipher, and packets of
  // the streamed layout padded to an odd size (they decipher, but their size is unknown).
  void send_undecipherable(int count);
  void send_odd_size(int count);

  // Every heartbeat byte heard, in order.
  std::string heard() const;
  std::uint32_t packets_sent() const { return packets_sent_.load(); }

 private:
  void run();
  std::vector<std::uint8_t> packet(char layout, std::size_t size);

  std::unique_ptr<varnell_core::platform::UdpSocket> socket_;
  std::uint16_t port_ = 0;
  std::string supported_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint32_t> packets_sent_{0};

  mutable std::mutex mutex_;  // guards everything below
  bool silent_ = false;
  std::string heard_;
  int undecipherable_ = 0;
  int odd_size_ = 0;
};

}  // namespace varnell_test
