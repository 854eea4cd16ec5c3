#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/writer/session_writer.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "session/live/live_session.h"

namespace varnell_devtools {

// `demo --store`: writes the demo's laps into "gt7.db" through the session writer's own
// flush, with the storage messages the engine sends for a live session: `Session` at the
// first completed lap (car code, catalogue car name, the packet's category, the current
// track name) with its telemetry `Context`, `Track` and the context again after a track
// notice, each `Lap` with its samples, trace and analysis and the completion time, and `End`
// at the end. The first flush marks live sessions an earlier run left open as interrupted.
// A flush that fails is the tool's error (its messages wait in the journal, as the writer
// keeps them). The program itself never stores demo laps; this drives the storage path from
// outside. One thread.
class DemoStore {
 public:
  static varnell_core::Result<DemoStore> open(const std::filesystem::path& data_dir);

  // The notices of one frame, with the packet that made it.
  varnell_core::Status<> on_notices(
      varnell_core::session::live::LiveSession& session,
      const varnell_core::gt7::protocol::raw::Gt7Packet& packet,
      const std::vector<varnell_core::session::records::SessionNotice>& notices);
  // Closes the stored session, when one was opened.
  varnell_core::Status<> close();

 private:
  explicit DemoStore(varnell_core::engine::writer::SessionWriter writer)
      : writer_(std::move(writer)) {}
  varnell_core::Status<> apply(varnell_core::engine::writer::StorageMsg message);
  varnell_core::Status<> open_session(varnell_core::session::live::LiveSession& session,
                                      const varnell_core::gt7::protocol::raw::Gt7Packet& packet);
  varnell_core::Status<> describe_track(varnell_core::session::live::LiveSession& session);

  varnell_core::engine::writer::SessionWriter writer_;
  std::optional<std::string> stored_id_;
  std::int32_t car_code_ = 0;
  std::string car_name_;
};

}  // namespace varnell_devtools
