#pragma once

// The one-off notices of the engine and its session writer, which travel as the "notice"
// event. A notice owns its texts; the event that carries it only borrows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gt7/protocol/raw/packet_type.h"
#include "model/game_id.h"
#include "model/restore_report.h"
#include "session/records/session_notices.h"

namespace varnell_core::engine::events {

using model::RestoreReport;

// Where a write of the live session stands: "saving" is the engine's (a lap handed to the
// writer), "saved" and "error" the writer's.
enum class PersistenceState : std::uint8_t { Saving = 0, Saved = 1, Error = 2 };

// "saving", "saved" or "error".
std::string_view persistence_state_text(PersistenceState state);

struct Notice {
  // The app entered (true) or left (false) maintenance for a data operation.
  struct Maintenance {
    bool active = false;
  };
  struct DataRestored {
    RestoreReport report;
  };
  // Progress or failure of the session writer.
  struct Persistence {
    std::string sessionId;
    std::optional<std::string> lapId;
    PersistenceState state = PersistenceState::Saved;
    std::uint64_t pending = 0;  // messages still waiting in the journal
    std::string detail;
  };
  // An event of the live session.
  struct Session {
    session::records::SessionNotice notice;
  };
  // The GT7 layout in use changed.
  struct PacketDetected {
    gt7::protocol::raw::PacketType packet = gt7::protocol::raw::PacketType::A;
  };
  struct Connected {};
  struct ConnectionLost {};
  // The console search found a console at this address (dotted IPv4 or IPv6, no port).
  struct PlayStationFound {
    std::string ip;
  };
  struct PlayStationNotFound {};
  struct GameDetected {
    model::GameId game = model::GameId::Gt7;
  };
  // A stored live session with at least one lap was closed.
  struct SessionEnded {
    std::string sessionId;
    std::uint32_t laps = 0;
  };
  struct RecordingStarted {
    std::string path;
  };
  struct RecordingStopped {
    std::string path;
  };
  // A command failed: a message key ("error.gameOpen") and the error text.
  struct Error {
    std::string key;
    std::string detail;
  };

  // In declaration order of the kinds.
  std::variant<Maintenance, DataRestored, Persistence, Session, PacketDetected, Connected,
               ConnectionLost, PlayStationFound, PlayStationNotFound, GameDetected, SessionEnded,
               RecordingStarted, RecordingStopped, Error>
      body;
};

inline constexpr std::size_t kNoticeKindCount = 14;

// The member "kind" of the notice: "maintenance", "dataRestored", ... "error".
std::string_view notice_kind(const Notice& notice);

// The "kind" of a session notice: "sessionStarted", "lapCompleted", "trackLearned",
// "trackIdentified", "referenceUpdated".
std::string_view session_notice_kind(const session::records::SessionNotice& notice);

}  // namespace varnell_core::engine::events
