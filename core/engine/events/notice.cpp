/*
 * Gives the engine's persistence states, notices and session notices the fixed strings that name
 * them. Both kind lookups index a table by the variant's active alternative, so table and variant
 * must keep the same order.
 */
#include "engine/events/notice.h"

#include <array>

namespace varnell_core::engine::events {

std::string_view persistence_state_text(PersistenceState state) {
  switch (state) {
    case PersistenceState::Saving: return "saving";
    case PersistenceState::Error: return "error";
    // Saved lands here, as does a value outside the enum.
    default: return "saved";
  }
}

std::string_view notice_kind(const Notice& notice) {
  static constexpr std::array<std::string_view, kNoticeKindCount> kKinds = {
      "maintenance",         "dataRestored", "persistence",    "session",
      "packetDetected",      "connected",    "connectionLost", "playStationFound",
      "playStationNotFound", "gameDetected", "sessionEnded",   "recordingStarted",
      "recordingStopped",    "error"};
  // Checks only the count: two alternatives swapped in the variant would still compile and trade
  // names. Index 2 must stay Persistence to give "persistence".
  static_assert(std::variant_size_v<decltype(Notice::body)> == kNoticeKindCount);
  return kKinds[notice.body.index()];
}

std::string_view session_notice_kind(const session::records::SessionNotice& notice) {
  static constexpr std::array<std::string_view, 5> kKinds = {
      "sessionStarted", "lapCompleted", "trackLearned", "trackIdentified", "referenceUpdated"};
  static_assert(std::variant_size_v<session::records::SessionNotice> == kKinds.size());
  return kKinds[notice.index()];
}

}  // namespace varnell_core::engine::events
