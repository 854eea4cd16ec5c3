/*
 * Lets a test put a link straight into a mode, without a connection, and read back the event texts
 * it emitted. The sink holds its own reference to the log, so the log lives as long as either the
 * link's sink or the fixture needs it.
 */
#pragma once

// A link whose sink keeps every event text, with the engine's command channel beside it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "remote/remote_link.h"

namespace varnell_core::remote::testing {

struct EventLog {
  std::mutex mutex;
  std::vector<std::string> texts;
  // Returns a copy, so a test can walk the texts while other threads go on appending.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return texts;
  }
};

inline constexpr const char* kOffEvent = R"({"d":{"role":"off"},"t":"remote"})";

struct LinkFixture {
  std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
  std::shared_ptr<RemoteLink> link = new_remote_link(
      "/tmp/varnell-test",
      [log = events](std::string text) {
        std::lock_guard lock(log->mutex);
        log->texts.push_back(std::move(text));
      },
      std::make_shared<normalized::LatestFrameSlot>(), true);

  void set_mode(LinkMode mode) {
    std::lock_guard lock(link->mode_mutex);
    // A follow is a mode plus this flag; other modes leave the flag as it was.
    if (std::holds_alternative<FollowState>(mode)) link->following.store(true);
    link->mode = std::move(mode);
  }
  template <class Mode>
  bool mode_is() {
    std::lock_guard lock(link->mode_mutex);
    return link->mode.holds<Mode>();
  }
};

}  // namespace varnell_core::remote::testing
