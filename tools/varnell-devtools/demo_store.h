#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "session/live/live_session.h"
#include "storage/db/session_database.h"

namespace varnell_devtools {

// `demo --store`: writes the demo's laps into "gt7.db" the way the engine's session writer
// stores a live session's: the session row at the first completed lap (car code, catalogue
// car name, the packet's category, the current track name, source "live") with its
// telemetry context, the track name and context again after a track notice, each lap with
// its samples, trace and analysis and the completion time, and the session closed at the
// end. The program itself never stores demo laps; this drives the storage path from
// outside. One thread.
class DemoStore {
 public:
  static varnell_core::Result<DemoStore> open(const std::filesystem::path& data_dir);

  // The notices of one frame, with the packet that made it.
  varnell_core::Status<> on_notices(
      varnell_core::session::live::LiveSession& session,
      const varnell_core::gt7::protocol::raw::Gt7Packet& packet,
      const std::vector<varnell_core::session::live::SessionNotice>& notices);
  // Closes the stored session, when one was opened.
  varnell_core::Status<> close();

 private:
  explicit DemoStore(varnell_core::storage::db::SessionDatabase db) : db_(std::move(db)) {}
  varnell_core::Status<> open_session(varnell_core::session::live::LiveSession& session,
                                      const varnell_core::gt7::protocol::raw::Gt7Packet& packet);
  varnell_core::Status<> describe_track(varnell_core::session::live::LiveSession& session);

  varnell_core::storage::db::SessionDatabase db_;
  std::optional<std::string> stored_id_;
  std::int32_t car_code_ = 0;
  std::string car_name_;
};

}  // namespace varnell_devtools
