#pragma once

// Endpoint and connection doubles of the link's tests, each noting what was done to it, and
// the link's log lines.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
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

// Keeps the link's log lines while it lives.
class LinkLog {
 public:
  LinkLog()
      : previous_(log::set_sink([this](const log::Record& record) {
          std::lock_guard lock(mutex_);
          if (record.target == "gt7::remote") lines_.push_back(record.message);
        })) {}
  ~LinkLog() { log::set_sink(previous_); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  log::Sink previous_;
};

}  // namespace varnell_core::remote::testing
