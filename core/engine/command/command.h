#pragma once

// The engine command: everything that changes what the engine does reaches the engine thread
// as one `Command`. Thirty variants travel as JSON (the web interface's `engine_command`, the
// peer link) and are read by `parse_command` on the sender's thread; the internal variants
// are built by the shell and the updater and never appear as JSON. A command owns its texts
// and arrays and is moved whole into the engine's channel; it is never shared.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/command/track_command.h"
#include "gt7/protocol/raw/packet_type.h"
#include "model/engine_settings.h"
#include "model/game_id.h"
#include "util/reply.h"

namespace varnell_core::engine::command {

// The one answer to an internal command: none for done (or, for QueryBusy, not busy), else a
// busy reason ("update.recording", "update.session") or a failure text. The sender of the
// command keeps the receiver and waits with a deadline of its own; the engine (or the session
// writer it hands the reply to) ignores a reply nobody waits for any more.
using ReplyText = std::optional<std::string>;
using CommandReply = util::ReplySender<ReplyText>;
using CommandReplyReceiver = util::ReplyReceiver<ReplyText>;
inline std::pair<CommandReply, CommandReplyReceiver> command_reply() {
  return util::reply_channel<ReplyText>();
}

// The JSON variants, fields in declaration order (the array form's order).
struct ConnectLive {
  std::optional<std::string> ip;  // the PlayStation's address, as given
  gt7::protocol::raw::PacketMode mode = gt7::protocol::raw::PacketMode::Auto;
  friend bool operator==(const ConnectLive&, const ConnectLive&) = default;
};
struct Disconnect {
  friend bool operator==(const Disconnect&, const Disconnect&) = default;
};
struct FindPlayStation {
  friend bool operator==(const FindPlayStation&, const FindPlayStation&) = default;
};
struct StartDemo {
  std::optional<gt7::protocol::raw::PacketType> packet;  // GT7 demo layout; none: C
  std::optional<model::GameId> game;                     // none: gt7
  friend bool operator==(const StartDemo&, const StartDemo&) = default;
};
struct ConnectGame {
  model::GameId game = model::GameId::Gt7;
  std::optional<std::string> ip;      // the game PC's IPv4 address, as given
  std::optional<std::uint16_t> port;  // replaces the game's registered UDP port
  friend bool operator==(const ConnectGame&, const ConnectGame&) = default;
};
struct DetectGame {
  std::optional<std::uint16_t> f1Port;
  std::optional<std::uint16_t> forzaPort;
  friend bool operator==(const DetectGame&, const DetectGame&) = default;
};
struct LoadReplay {
  std::string path;  // a recording file
  friend bool operator==(const LoadReplay&, const LoadReplay&) = default;
};
struct ReplayPlay {
  friend bool operator==(const ReplayPlay&, const ReplayPlay&) = default;
};
struct ReplayPause {
  friend bool operator==(const ReplayPause&, const ReplayPause&) = default;
};
struct ReplayRestart {
  friend bool operator==(const ReplayRestart&, const ReplayRestart&) = default;
};
struct ReplaySeek {
  double ms = 0;  // replay position
  friend bool operator==(const ReplaySeek&, const ReplaySeek&) = default;
};
struct ReplaySpeed {
  double speed = 1;  // factor
  friend bool operator==(const ReplaySpeed&, const ReplaySpeed&) = default;
};
struct SetSettings {
  model::EngineSettings settings;
  friend bool operator==(const SetSettings&, const SetSettings&) = default;
};
struct ResetSession {
  friend bool operator==(const ResetSession&, const ResetSession&) = default;
};
struct SetReference {
  model::ReferenceMode mode = model::ReferenceMode::Best;
  std::optional<std::int32_t> lap;  // without it no lap is selected
  std::optional<double> timeMs;
  std::optional<std::string> lapId;
  friend bool operator==(const SetReference&, const SetReference&) = default;
};
struct SetStoredReference {
  std::string sessionId;
  std::int32_t lap = 0;
  std::optional<double> timeMs;
  std::optional<std::string> lapId;
  friend bool operator==(const SetStoredReference&, const SetStoredReference&) = default;
};
struct SetSectors {
  std::vector<double> boundaries;  // lap fractions
  friend bool operator==(const SetSectors&, const SetSectors&) = default;
};
struct RetryPersistence {
  friend bool operator==(const RetryPersistence&, const RetryPersistence&) = default;
};
struct StartRecording {
  friend bool operator==(const StartRecording&, const StartRecording&) = default;
};
struct StopRecording {
  friend bool operator==(const StopRecording&, const StopRecording&) = default;
};
struct SetAutoRecord {
  bool enabled = false;
  friend bool operator==(const SetAutoRecord&, const SetAutoRecord&) = default;
};
// TrackRename ... TrackPacksChanged: track_command.h.
struct RequestSnapshot {
  friend bool operator==(const RequestSnapshot&, const RequestSnapshot&) = default;
};
struct MaxHeard {
  std::string text;       // what speech recognition heard
  bool comments = false;  // the comments switch of Max's voice settings
  friend bool operator==(const MaxHeard&, const MaxHeard&) = default;
};

// The internal variants: no JSON form.
struct EnterMaintenance {  // the main window closes
  CommandReply reply;
};
struct EnterMaintenanceFlushRecorder {  // a data operation begins: the recording is finished too
  CommandReply reply;
};
struct LeaveMaintenance {};
struct QueryBusy {  // the updater asks whether a session or a recording runs
  CommandReply reply;
};
struct EnterMaintenanceIfIdle {  // the updater, before it installs
  CommandReply reply;
};
struct Reconnect {};
struct Shutdown {};

// JSON variants first, at the index of their tag in kCommandTypes.
using CommandBody =
    std::variant<ConnectLive, Disconnect, FindPlayStation, StartDemo, ConnectGame, DetectGame,
                 LoadReplay, ReplayPlay, ReplayPause, ReplayRestart, ReplaySeek, ReplaySpeed,
                 SetSettings, ResetSession, SetReference, SetStoredReference, SetSectors,
                 RetryPersistence, StartRecording, StopRecording, SetAutoRecord, TrackRename,
                 TrackDelete, TrackDuplicate, TrackSetSectors, TrackImport, TrackExport,
                 TrackPacksChanged, RequestSnapshot, MaxHeard, EnterMaintenance,
                 EnterMaintenanceFlushRecorder, LeaveMaintenance, QueryBusy, EnterMaintenanceIfIdle,
                 Reconnect, Shutdown>;

inline constexpr std::size_t kJsonCommandCount = 30;
// The tags in index order; also the order in which an unknown tag's message lists them.
inline constexpr std::array<std::string_view, kJsonCommandCount> kCommandTypes = {
    "connectLive",        "disconnect",  "findPlayStation",   "startDemo",       "connectGame",
    "detectGame",         "loadReplay",  "replayPlay",        "replayPause",     "replayRestart",
    "replaySeek",         "replaySpeed", "setSettings",       "resetSession",    "setReference",
    "setStoredReference", "setSectors",  "retryPersistence",  "startRecording",  "stopRecording",
    "setAutoRecord",      "trackRename", "trackDelete",       "trackDuplicate",  "trackSetSectors",
    "trackImport",        "trackExport", "trackPacksChanged", "requestSnapshot", "maxHeard"};
inline constexpr std::size_t kFirstTrackCommand = 21;

}  // namespace varnell_core::engine::command

namespace varnell_core::engine {

// The value the command channel carries (and `bridge::CommandSink` takes).
struct Command {
  command::CommandBody body;
};

}  // namespace varnell_core::engine

namespace varnell_core::engine::command {

// Reads a command's JSON form inside a kit reader (json::read_text / json::read_value;
// throws the kit's ReadError). An object is tagged by its member "type", anywhere in it, and
// its other members are the fields by name (unknown names ignored, a field given twice
// refused); an array holds the tag and then the fields by position. Failures: a value that is
// neither is "invalid type: ..., expected internally tagged enum Command"; no tag is
// "missing field `type`"; an unknown tag is "unknown variant `x`, expected one of" the 30 tags
// in index order; a missing required field is "missing field `f`" (the first in declaration
// order); a wrong number of array elements is "invalid length"; a value of the wrong kind or
// range is "invalid type: ..." or "invalid value: ..."; the first failing member ends it.
Command parse_command(const json::Node& node);

// The `type` text of a JSON variant; empty for an internal one.
std::string_view command_type(const Command& command);

// A JSON variant as one compact object: "type", then every field in declaration order (an
// absent optional as null, `settings` as the settings object, enumerations as their texts);
// none for an internal variant. What it writes reads back to the same command.
std::optional<std::string> command_json(const Command& command);

}  // namespace varnell_core::engine::command
