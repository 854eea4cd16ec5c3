#pragma once

// A follow set up by hand, of driver "aa…a" (64 digits) in generation "g1": its connection
// live (the queue towards the driver read here) or down, the call table the engineer session
// would serve, and the cancel flag a disconnect sets.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "remote/link_fixture.h"

namespace varnell_core::remote::testing {

struct Following : LinkFixture {
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<RequestSenderSlot> sender = std::make_shared<RequestSenderSlot>();
  std::shared_ptr<PendingCalls> calls = std::make_shared<PendingCalls>();
  std::optional<async::QueueReceiver<LinkBuffer>> wire;

  explicit Following(bool live = true, std::filesystem::path dir = "/tmp/varnell-test") {
    link = new_remote_link(
        std::move(dir), [](std::string) {}, std::make_shared<normalized::LatestFrameSlot>(), true);
    if (live) connect();
    FollowState follow;
    follow.driver_id = std::string(64, 'a');
    follow.generation = "g1";
    follow.request_sender = sender;
    follow.pending_calls = calls;
    follow.cancel_flag = cancel;
    set_mode(std::move(follow));
  }
  void connect() {
    auto [tx, rx] = async::make_unbounded_queue<LinkBuffer>();
    std::lock_guard lock(sender->mutex);
    sender->sender.emplace(std::move(tx));
    wire.emplace(std::move(rx));
  }
  // The next message queued towards the driver, as "<kind> <payload>".
  std::string next_sent() {
    if (!wire) return "no connection";
    auto buffer = wire->try_receive();
    if (!buffer) return "nothing";
    return std::to_string((*buffer)[4]) + " " + std::string(buffer->begin() + 5, buffer->end());
  }
  std::size_t waiting_calls() {
    std::lock_guard lock(calls->mutex);
    return calls->calls.size();
  }
};

}  // namespace varnell_core::remote::testing
