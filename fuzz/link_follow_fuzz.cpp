// Any bytes as what a followed driver sends after its accept: a stream of framed link
// messages (events, telemetry, replies and any other kind) through one connection's handling,
// with four calls waiting under ids 1 to 4. Never a crash; every event that reaches the windows
// is one the filter passes and every posted frame holds no infinity; when the connection ends
// every call has its outcome.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "async/oneshot.h"
#include "remote/follow/driver_messages.h"
#include "remote/wire/link_message.h"
#include "remote/wire/memory_stream.h"

namespace {

namespace remote = varnell_core::remote;
namespace follow = varnell_core::remote::follow;
namespace wire = varnell_core::remote::wire;

void require(bool holds) {
  if (!holds) std::abort();
}

const std::shared_ptr<const follow::DriverEventFilter>& filter() {
  static const auto kFilter =
      std::make_shared<const follow::DriverEventFilter>(std::vector<std::string>{
          "frame", "session", "meta", "status", "notice", "tracks", "standings", "engineer"});
  return kFilter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto passed = std::make_shared<std::vector<std::string>>();
  auto link = remote::new_remote_link(
      "/nonexistent", [passed](std::string text) { passed->push_back(std::move(text)); },
      std::make_shared<varnell_core::normalized::LatestFrameSlot>(), false);
  auto calls = std::make_shared<remote::PendingCalls>();
  std::vector<varnell_core::async::OneshotReceiver<varnell_core::Result<std::string>>> waiting;
  for (std::uint64_t id = 1; id <= 4; ++id) {
    auto [sender, receiver] =
        varnell_core::async::make_oneshot<varnell_core::Result<std::string>>();
    calls->calls.emplace(id, std::move(sender));
    waiting.push_back(std::move(receiver));
  }

  follow::DriverMessages messages(*link, filter(), calls);
  wire::MemoryReceiveStream stream(std::vector<std::uint8_t>(data, data + size));
  for (;;) {
    auto message = wire::read_link_message(stream, wire::kAdmittedLimit);
    if (!message) break;
    messages.handle(*message);
    if (auto frame = link->frames->wait(std::chrono::nanoseconds(0)))
      for (double value : frame->v) require(!std::isinf(value));
  }
  for (const std::string& text : *passed) require(filter()->passes(text));
  follow::fail_waiting_calls(*calls);
  require(calls->calls.empty());
  for (auto& receiver : waiting) require(receiver.try_receive().has_value());
  return 0;
}
