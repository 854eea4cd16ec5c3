#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gt7/pipeline/gt7_pipeline.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"

namespace varnell_devtools {

// The engine's per-datagram path for GT7, without the engine: decipher and decode, frame fill
// and derived channels, the packet's game snapshot and live session tracking over an
// in-memory track library. The frame buffer is kept across datagrams, as the engine keeps it.
// One thread.
class LivePath {
 public:
  // `new_track_name` names the tracks the session learns; `source` is the frame's source kind.
  LivePath(std::string new_track_name, varnell_core::normalized::FrameSource source,
           varnell_core::model::EngineSettings settings = {});

  enum class Outcome : std::uint8_t { Rejected, Dropped, Processed };
  // One datagram; the session notices of its frame are appended to `notices`.
  Outcome feed(std::span<const std::uint8_t> datagram,
               std::vector<varnell_core::session::records::SessionNotice>& notices);

  varnell_core::session::live::LiveSession& session() { return session_; }
  const varnell_core::normalized::Frame& frame() const { return frame_; }
  // The packet of the last datagram received.
  const varnell_core::gt7::protocol::raw::Gt7Packet& packet() const { return pipeline_.packet(); }

 private:
  varnell_core::model::EngineSettings settings_;
  varnell_core::gt7::pipeline::Gt7Pipeline pipeline_;
  varnell_core::normalized::Frame frame_;
  varnell_core::session::live::LiveSession session_;
};

// {"channels":{...}}: the live session's channels of the frame by id, NaN as null.
std::string session_channels_line(const varnell_core::normalized::Frame& frame);

}  // namespace varnell_devtools
