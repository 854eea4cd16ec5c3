/*
 * Turns the engine's callbacks into events and stores them in memory, so a test can check what was
 * reported. The overrides build an event and hand it to one private function, which formats and
 * appends it. Readers work on a snapshot taken under the same mutex, and the list grows until it
 * is cleared.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/events/engine_event_json.h"
#include "engine/host/engine_host.h"

namespace varnell_test {

// An engine host that keeps every call as its event's JSON line, in call order. Safe under
// concurrent calls (the engine thread and the writer's notices); readers take a copy.
class RecordingHost final : public varnell_core::engine::host::EngineHost {
 public:
  using EventKind = varnell_core::engine::events::EventKind;

  struct Call {
    EventKind kind;
    std::string json;
  };

  void frame(const varnell_core::normalized::Frame& frame) override {
    keep(varnell_core::engine::events::frame_event(frame));
  }
  void session(const varnell_core::session::records::SessionSnapshot& snapshot) override {
    keep(varnell_core::engine::events::session_event(snapshot));
  }
  void meta(const varnell_core::engine::events::MetaChannels& channels) override {
    keep(varnell_core::engine::events::meta_event(channels));
  }
  void status(const varnell_core::model::EngineStatus& status) override {
    keep(varnell_core::engine::events::status_event(status));
  }
  void notice(const varnell_core::engine::events::Notice& notice) override {
    keep(varnell_core::engine::events::notice_event(notice));
  }
  void tracks(const std::vector<varnell_core::engine::events::TrackListEntry>& tracks) override {
    keep(varnell_core::engine::events::tracks_event(tracks));
  }
  void standings(const std::vector<varnell_core::model::CarStanding>& cars) override {
    keep(varnell_core::engine::events::standings_event(cars));
  }
  void engineer(const varnell_core::model::EngineerCall& call) override {
    keep(varnell_core::engine::events::engineer_event(call));
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<EventKind> kinds() const {
    std::vector<EventKind> out;
    for (const Call& c : calls()) out.push_back(c.kind);
    return out;
  }
  // Counts in a snapshot, where a match adds 1 and a mismatch 0: frame, status, frame gives 2 for
  // frame. The lock is taken inside calls(); holding it here too would deadlock, as std::mutex is
  // not recursive.
  std::size_t count(EventKind kind) const {
    std::size_t n = 0;
    for (const Call& c : calls()) n += c.kind == kind;
    return n;
  }
  // A call still formatting its JSON when this runs is stored afterwards, so it survives the
  // clear.
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  // Formats before locking, so concurrent callers wait only for the append; their stored order is
  // that in which they get the lock.
  void keep(const varnell_core::engine::events::EngineEvent& event) {
    std::string json = varnell_core::engine::events::engine_event_json(event);
    std::lock_guard lock(mutex_);
    calls_.push_back({event.kind(), std::move(json)});
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace varnell_test
