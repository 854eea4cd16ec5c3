#pragma once

// The session writer's state and its flush. Owned by the writer thread "varnell-storage"
// alone (tests run a flush on their own thread); nothing locks. The one long-lived
// connection to "gt7.db" is this state's.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/result.h"
#include "engine/events/notice.h"
#include "engine/host/engine_host.h"
#include "engine/writer/storage_msg.h"
#include "storage/db/session_database.h"
#include "util/channel.h"

namespace varnell_core::engine::writer {

// The extensions that name the journal and the rejected file after the database
// ("gt7.pending.json", "gt7.rejected.jsonl").
inline constexpr std::string_view kJournalExtension = "pending.json";
inline constexpr std::string_view kRejectedExtension = "rejected.jsonl";

// The journal's text that does not read: the prefix of every such failure.
inline constexpr std::string_view kInvalidJournal = "invalid pending session journal: ";

// How long the writer waits: for the database's lock within one write (the busy time-out of
// every connection), before a write still waiting journals the queue, and between tries of
// the database while it fails.
struct WriterTiming {
  std::chrono::milliseconds lock_wait{5000};
  std::chrono::milliseconds journal_after{50};
  std::chrono::milliseconds retry_every{2000};
};

struct SessionWriter {
  std::filesystem::path database_path;
  std::filesystem::path journal_path;   // beside the database, "<stem>.pending.json"
  std::filesystem::path rejected_path;  // "<stem>.rejected.jsonl"
  std::deque<StorageMsg> queue;         // not yet applied, front first
  std::optional<storage::db::SessionDatabase> connection;
  // The database's replacement count when `connection` was opened: a reset of the data
  // directory removes "gt7.db" under it, and a flush that sees the count moved reopens.
  std::uint64_t replaced_seen = 0;
  host::SharedHost host;  // only its notice operation is called
  // The last "error" notice sent and not yet answered by a complete flush.
  std::optional<events::Notice::Persistence> last_failure;
  bool journal_loaded = false;  // the journal was read (or found missing)
  // The journal file holds every queued message (it may hold stored ones too: a replay
  // stores them again, unchanged).
  bool journal_current = false;
  WriterTiming timing;
  // The thread's channel, when a thread runs the writer: a write that waits for the lock, and
  // a failed flush, take what it holds into the queue and the journal, so that no message
  // waits in memory for the database. Requests taken with them wait in `held`, in order.
  util::ChannelReceiver<StorageMsg>* arrivals = nullptr;
  std::deque<StorageMsg> held;
  // The journal form of each queued lap by session, lap id and completion time, made once:
  // a lap is one to two megabytes of journal, and an outage writes the journal again for
  // every message that comes.
  std::unordered_map<std::string, std::string> lap_texts;
  // Messages of the journal still at the front of the queue; once the last has left, the
  // crashed run's sessions it reopened are marked interrupted again.
  std::size_t journal_left = 0;
  bool mark_again = false;
};

// A writer over `database_path` with its derived paths; nothing opened, nothing read.
SessionWriter make_session_writer(std::filesystem::path database_path, host::SharedHost host);

// One flush: the journal read once, the database opened (with the crashed run's live
// sessions marked interrupted), then the queue applied front first, each message stored or
// set aside in the rejected file and reported "saved"; the emptied queue deletes the
// journal and answers a stored failure with "saved". The first failure stops it: reported
// "error", the queue written as the journal (once it was read), its text returned.
Status<> apply_storage_messages(SessionWriter& writer);

// Takes whatever the channel holds without waiting: data messages to the back of the queue,
// requests to `held`.
void take_arrivals(SessionWriter& writer);
// Writes the queue as the journal unless the journal already holds it (or cannot be read,
// or nothing is queued); a failure is logged.
void journal_queue(SessionWriter& writer);

// The writer's end while the journal still cannot be read: every queued message goes to the
// rejected file in its journal form (logged), so that none is lost; the journal stays.
void set_aside_unjournalled(SessionWriter& writer);

}  // namespace varnell_core::engine::writer
