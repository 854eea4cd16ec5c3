#pragma once

// The recorder's work: one open recording file at most, written from the messages in the
// order they were sent. Runs on the recorder thread, which alone touches the open file and
// the last error text.

#include "recorder/recorder_msg.h"
#include "util/channel.h"

namespace varnell_core::recorder {

using RecorderReceiver = util::ChannelReceiver<RecorderMsg>;
using RecorderSender = util::ChannelSender<RecorderMsg>;

// Handles messages until the sender is gone, then finishes an open file (its error
// ignored) and returns.
//   Start: finishes an open file first (a failure only becomes the last error), then creates
//     the new one; a failed creation logs "cannot create recording {path}: {error}" and
//     becomes the last error, leaving no file open.
//   Packet, Frame: appended (type layout + 1, or the frame's `Sample` record as type 0) while
//     a file is open, dropped silently otherwise. A failed write or encoding logs "recording
//     write failed: {error}", becomes the last error and abandons the file (completed as far
//     as it can be); later samples are dropped until the next Start.
//   Stop: finishes an open file; a failure becomes the last error, unlogged.
//   Finish: as Stop, then answers the last error text and clears it, so that each error
//     reaches one Finish, the first after it.
// Whatever handling a message throws (an allocation, the file system) ends the loop at its
// edge: logged once as "recorder thread ended: {what}", the open file finished as on the
// sender's end, the messages still queued dropped with the receiver.
// Log lines go to the target "varnell_core::recorder" at error level.
//
// `probe`, when set, sees each message before it is handled: the way tests make a message
// throw inside the loop.
using MessageProbe = void (*)(const RecorderMsg&);
void recorder_loop(RecorderReceiver& receiver, MessageProbe probe = nullptr);

}  // namespace varnell_core::recorder
