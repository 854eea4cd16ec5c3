#pragma once

// Endpoint and connection doubles of the link's tests: each notes what was done to it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "remote/link_endpoints.h"

namespace varnell_core::remote::testing {

class EndpointDouble final : public PeerEndpoint {
 public:
  void close() override { closes.fetch_add(1); }
  // Polls for the background close, up to 2 s.
  bool closed_soon() const {
    for (int i = 0; i < 1000 && closes.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return closes.load() == 1;
  }
  std::atomic<int> closes{0};
};

struct Close {
  std::uint64_t code = 0;
  std::string reason;
};

class ConnectionDouble final : public EngineerConnection {
 public:
  explicit ConnectionDouble(std::string path = "direct") : path_(std::move(path)) {}
  void close(std::uint64_t code, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    closes_.push_back({code, std::string(reason)});
  }
  std::string path() const override { return path_; }
  std::vector<Close> closes() const {
    std::lock_guard lock(mutex_);
    return closes_;
  }

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<Close> closes_;
};

}  // namespace varnell_core::remote::testing
