#pragma once

// The engine's side of data operations for shell tests: a thread that grants every
// maintenance request at once and counts the requests and the LeaveMaintenance commands,
// until it goes.

#include <atomic>
#include <chrono>
#include <thread>
#include <variant>

#include "support/shell_fixture.h"

namespace varnell_test {

class MaintenanceEngine {
 public:
  explicit MaintenanceEngine(ShellFixture& fixture)
      : thread_([this, &fixture] {
          namespace command = varnell_core::engine::command;
          while (!stop_) {
            auto message = fixture.engine->receive_until(std::chrono::steady_clock::now() +
                                                         std::chrono::milliseconds(20));
            if (!message) continue;
            if (std::holds_alternative<command::LeaveMaintenance>(message->body)) ++left;
            if (auto* enter = std::get_if<command::EnterMaintenanceFlushRecorder>(&message->body)) {
              ++entered;
              enter->reply.send(command::ReplyText{});
            }
          }
        }) {}
  MaintenanceEngine(const MaintenanceEngine&) = delete;
  MaintenanceEngine& operator=(const MaintenanceEngine&) = delete;
  ~MaintenanceEngine() {
    stop_ = true;
    thread_.join();
  }

  std::atomic<int> entered{0};
  std::atomic<int> left{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace varnell_test
