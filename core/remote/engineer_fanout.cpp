// The driver side's fan-out of events and frames to the admitted engineers, and the entries
// and status it works over.
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "remote/remote_link.h"
#include "remote/wire/link_message.h"

namespace varnell_core::remote {

void broadcast_to_engineers(RemoteLink& link, std::string_view text) noexcept {
  if (!link.mode.maybe_sharing()) return;
  std::lock_guard mode_lock(link.mode_mutex);
  auto* sharing = link.mode.get_if<SharingSession>();
  if (!sharing) return;
  // Framed once; each queue owns a copy of its own.
  const LinkBuffer framed = wire::encode_link_message(
      wire::LinkKind::Event,
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  std::lock_guard list_lock(sharing->engineers->mutex);
  for (EngineerEntry& entry : sharing->engineers->entries) {
    // A closed queue (the engineer's sender has ended) is skipped. A full one is not waited
    // on: its engineer is closed, and its session removes the entry.
    if (entry.events.try_send(framed) == async::SendOutcome::Full && entry.connection)
      entry.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
  }
}

void publish_frame_to_engineers(RemoteLink& link, const normalized::Frame& frame) noexcept {
  if (!link.mode.maybe_sharing()) return;  // the engine's every frame: no lock turn
  std::lock_guard mode_lock(link.mode_mutex);
  auto* sharing = link.mode.get_if<SharingSession>();
  if (!sharing) return;
  std::lock_guard list_lock(sharing->engineers->mutex);
  if (sharing->engineers->entries.empty()) return;  // nothing copied
  // One copy for all: released here before the locks, held on by the cells.
  const SharedFrame shared = std::make_shared<const normalized::Frame>(frame);
  for (EngineerEntry& entry : sharing->engineers->entries) entry.newest_frame.store(shared);
}

std::pair<EngineerEntry, EngineerEnds> make_engineer_entry(
    RemoteLink& link, std::string name, std::shared_ptr<EngineerConnection> connection) {
  auto [events, events_end] = async::make_bounded_queue<LinkBuffer>(kEngineerQueueCapacity);
  auto [cell, cell_end] = async::make_watch<SharedFrame>(nullptr);
  const std::uint64_t id = next_remote_id(link);
  return {
      EngineerEntry{id, std::move(name), std::move(connection), std::move(events), std::move(cell)},
      EngineerEnds{id, std::move(events_end), std::move(cell_end)}};
}

void refresh_sharing_status(RemoteLink& link) {
  std::optional<RemoteStatus> status;
  {
    std::lock_guard mode_lock(link.mode_mutex);
    auto* sharing = link.mode.get_if<SharingSession>();
    if (!sharing) return;
    std::vector<EngineerInfo> engineers;
    std::lock_guard list_lock(sharing->engineers->mutex);
    for (const EngineerEntry& entry : sharing->engineers->entries)
      engineers.push_back(
          {entry.id, entry.name, entry.connection ? entry.connection->path() : "connecting"});
    status = sharing_status(sharing->code, std::move(engineers));
  }
  emit_remote_status(link, std::move(*status));
}

}  // namespace varnell_core::remote
