#pragma once

#include "session/live/live_session.h"
#include "session/records/session_snapshot.h"

// The live session copied into the record the user interface sees.
namespace varnell_core::session::live {

using records::SessionSnapshot;
using records::SnapshotReference;
using records::SnapshotTrack;

// Copies the session; the session is not changed.
SessionSnapshot live_session_snapshot(const LiveSession& session);

}  // namespace varnell_core::session::live
