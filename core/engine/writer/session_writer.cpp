#include "engine/writer/session_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <span>
#include <system_error>

#include "engine/writer/journal.h"
#include "json/json.h"
#include "log/log.h"
#include "storage/db/database_replaced.h"
#include "storage/db/paths.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"
#include "storage/race/race_events.h"
#include "util/atomic_file.h"
#include "util/os_error.h"
#include "util/regular_file.h"
#include "util/write_all.h"

namespace varnell_core::engine::writer {
namespace {

namespace db = storage::db;
using events::Notice;
using events::PersistenceState;

constexpr std::string_view kLog = "varnell_core::engine";

// SQLite's result codes the classification reads (sqlite3.h): a constraint violation, a
// trigger's own constraint (RAISE), a datatype mismatch.
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteMismatch = 20;
constexpr int kSqliteConstraintTrigger = 1811;

// What applying one message came to.
struct Applied {
  enum class Kind { Stored, Rejected, Failed } kind = Kind::Stored;
  std::string error;
};

Applied stored() { return {}; }
Applied failed(std::string error) { return {Applied::Kind::Failed, std::move(error)}; }
Applied rejected(std::string error) { return {Applied::Kind::Rejected, std::move(error)}; }

// A database refusal that will never pass (a constraint no trigger raised, a type
// mismatch) sets the message aside; anything else (busy, locked, I/O, a trigger) waits.
Applied classified(db::DbStatus status) {
  if (status) return stored();
  db::DbError error = std::move(status).error();
  const bool refused =
      (error.code == kSqliteConstraint && error.extended_code != kSqliteConstraintTrigger) ||
      error.code == kSqliteMismatch;
  std::string text = db::sql_error_text(std::move(error));
  return refused ? rejected(std::move(text)) : failed(std::move(text));
}

void notify(SessionWriter& writer, Notice notice) {
  if (writer.host) writer.host->notice(notice);
}

Notice::Persistence persistence(MsgIds ids, PersistenceState state, std::size_t pending,
                                std::string detail) {
  return {std::move(ids.sessionId), std::move(ids.lapId), state, pending, std::move(detail)};
}

// The session row a lap or race update needs; an error here always waits.
std::optional<std::string> ensure_row(db::Connection& db, const std::string& id) {
  auto created = db::ensure_live_session(db, id);
  if (!created) return db::sql_error_text(std::move(created).error());
  if (*created)
    log::warn(kLog, "session " + id + " had no row before its lap: a minimal one was created");
  return std::nullopt;
}

Applied apply_one(db::Connection& db, const StorageMsg& message) {
  return std::visit(
      [&db](const auto& m) -> Applied {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Race>) {
          if (auto error = ensure_row(db, m.id)) return failed(std::move(*error));
          auto recorded = storage::race::record_race_events(db, m.id, m.update);
          if (recorded) return stored();
          std::string text(std::move(recorded).error());
          const bool refused = text.find("constraint failed") != std::string::npos ||
                               text.find("race event id is empty") != std::string::npos;
          return refused ? rejected(std::move(text)) : failed(std::move(text));
        } else if constexpr (std::is_same_v<T, Lap>) {
          if (auto error = ensure_row(db, m.id)) return failed(std::move(*error));
          std::optional<std::span<const model::LapSample>> samples;
          if (m.samples) samples = std::span<const model::LapSample>(*m.samples);
          Applied lap = classified(
              storage::laps::store_lap(db, m.id, m.lap, m.completed_ms, samples, m.trace));
          if (lap.kind != Applied::Kind::Stored) return lap;
          return classified(db::set_recording_bytes(db, m.id));
        } else if constexpr (std::is_same_v<T, Context>) {
          return classified(db::capture_session_context(db, m.id, m.context));
        } else if constexpr (std::is_same_v<T, Session>) {
          std::optional<std::string_view> category;
          if (m.category) category = *m.category;
          return classified(db::start_session(db, m.id, m.car_code, m.car_name, category, m.track,
                                              db::kSourceLive));
        } else if constexpr (std::is_same_v<T, Recording>) {
          return classified(db::set_session_recording(db, m.id, db::path_from_text(m.path)));
        } else if constexpr (std::is_same_v<T, Track>) {
          return classified(db::set_session_track_name(db, m.id, m.name));
        } else if constexpr (std::is_same_v<T, End>) {
          return classified(db::close_session(db, m.id));
        } else {  // Retry, Barrier, Snapshot: requests, never writes
          return rejected("invalid pending write");
        }
      },
      message);
}

// One line of the rejected file; what the file cannot take is lost after the log line the
// caller wrote.
void append_rejected(const SessionWriter& writer, const StorageMsg& message) {
  std::string line;
  if (!write_storage_msg(message, line)) return;
  line += '\n';
  const int fd = ::open(writer.rejected_path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)util::write_all(fd, line);
  ::close(fd);
}

// The journal's text; none when there is no file.
Result<std::optional<std::string>> read_journal_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(util::os_error_text(ec));
  if (!std::filesystem::exists(status)) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(const int fd, util::open_regular_file(path));
  std::string text;
  // The file's own size, so that the text is not grown by doubling (a journal of many laps
  // runs to tens of megabytes).
  if (struct stat st{}; ::fstat(fd, &st) == 0 && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return fail(util::os_error_text(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

// Step 1: the journal, once per run, ahead of what is queued.
Status<> load_journal(SessionWriter& writer) {
  VARNELL_ASSIGN_OR_RETURN(auto text, read_journal_file(writer.journal_path));
  if (text) {
    auto messages = read_journal(*text);
    if (!messages)
      return fail(std::string(kInvalidJournal) + json::json_error_text(messages.error()));
    auto& replayed = messages.value();
    writer.queue.insert(writer.queue.begin(), std::make_move_iterator(replayed.begin()),
                        std::make_move_iterator(replayed.end()));
    writer.journal_left = replayed.size();
    writer.journal_current = writer.queue.size() == replayed.size();
  }
  writer.journal_loaded = true;
  return Unit{};
}

// The writer's busy wait: a write that has waited for the lock a while journals the queue
// and what has come since, so that a kill during a long outage loses nothing received.
void while_locked(void* context, int waited_ms) {
  auto& writer = *static_cast<SessionWriter*>(context);
  if (waited_ms < writer.timing.journal_after.count()) return;  // a request's short write
  take_arrivals(writer);
  journal_queue(writer);
}

// The writer's connection waits for the lock through while_locked.
void wait_journalling(db::Connection& connection, SessionWriter& writer) {
  connection.set_busy_wait(static_cast<int>(writer.timing.lock_wait.count()), while_locked,
                           &writer);
}

// Step 2: the connection, with the crashed run's open live sessions marked interrupted.
Status<> open_connection(SessionWriter& writer) {
  // Read before the open: a replacement while it runs moves the count again and the next
  // flush reopens once more.
  const std::uint64_t replaced = db::database_replaced_count();
  auto opened = db::open_database(writer.database_path);
  if (!opened) return fail(db::sql_error_text(std::move(opened).error()));
  wait_journalling(*opened, writer);
  if (auto marked = db::mark_interrupted_sessions(*opened); !marked)
    return fail(db::sql_error_text(std::move(marked).error()));
  writer.connection.emplace(std::move(opened).value());
  writer.replaced_seen = replaced;
  return Unit{};
}

// A Session replayed from the journal reopens its row: once the journal's last message is
// done, the crashed run's sessions are marked interrupted again.
Status<> mark_again(SessionWriter& writer) {
  if (!writer.mark_again) return Unit{};
  if (auto marked = db::mark_interrupted_sessions(*writer.connection); !marked)
    return fail(db::sql_error_text(std::move(marked).error()));
  writer.mark_again = false;
  return Unit{};
}

// The front message left the queue (stored or set aside).
void finish_front(SessionWriter& writer, const Applied& applied) {
  StorageMsg message = std::move(writer.queue.front());
  const MsgIds ids = storage_msg_ids(message);
  if (applied.kind == Applied::Kind::Rejected) {
    log::error(kLog, "pending write for session " + ids.sessionId +
                         " rejected, set aside: " + applied.error);
    append_rejected(writer, message);
  }
  if (const auto* end = std::get_if<End>(&message)) {
    auto session = db::load_session(*writer.connection, end->id);
    if (session && *session && (*session)->laps > 0)
      notify(writer, {Notice::SessionEnded{end->id, static_cast<std::uint32_t>((*session)->laps)}});
  }
  writer.queue.pop_front();
  writer.journal_current = false;  // a journal written after a failure holds exactly the queue
  if (writer.journal_left > 0 && --writer.journal_left == 0) writer.mark_again = true;
  // A message set aside is done, but not stored: its notice says so.
  std::string detail;
  if (applied.kind == Applied::Kind::Rejected) detail = "set aside: " + applied.error;
  notify(writer,
         {persistence(ids, PersistenceState::Saved, writer.queue.size(), std::move(detail))});
}

Status<> apply_queue(SessionWriter& writer) {
  VARNELL_TRY(mark_again(writer));
  while (!writer.queue.empty()) {
    Applied applied = apply_one(*writer.connection, writer.queue.front());
    if (applied.kind == Applied::Kind::Failed) return fail(std::move(applied.error));
    finish_front(writer, applied);
    VARNELL_TRY(mark_again(writer));
  }
  std::error_code ec;
  std::filesystem::remove(writer.journal_path, ec);
  if (ec) return fail(util::os_error_text(ec));
  writer.journal_current = false;
  writer.lap_texts.clear();
  return Unit{};
}

// Step 7: the failure told, stored, and the queue journalled once the journal was read.
Status<> flush_failed(SessionWriter& writer, std::string detail) {
  MsgIds ids{std::string(kStorageId), std::nullopt};
  if (!writer.queue.empty()) ids = storage_msg_ids(writer.queue.front());
  auto failure = persistence(std::move(ids), PersistenceState::Error, writer.queue.size(), detail);
  writer.last_failure = failure;
  notify(writer, {std::move(failure)});
  // Everything the channel holds goes into the journal with the queue, in one write.
  take_arrivals(writer);
  journal_queue(writer);
  return fail(std::move(detail));
}

Status<> flush(SessionWriter& writer) {
  if (!writer.journal_loaded) VARNELL_TRY(load_journal(writer));
  if (writer.connection && writer.replaced_seen != db::database_replaced_count()) {
    log::info(kLog, "the database was replaced: reopening it");
    writer.connection.reset();
  }
  if (!writer.connection) VARNELL_TRY(open_connection(writer));
  wait_journalling(*writer.connection, writer);  // again: the writer may have moved
  return apply_queue(writer);
}

}  // namespace

SessionWriter make_session_writer(std::filesystem::path database_path, host::SharedHost host) {
  SessionWriter writer;
  writer.journal_path = database_path;
  writer.journal_path.replace_extension(kJournalExtension);
  writer.rejected_path = database_path;
  writer.rejected_path.replace_extension(kRejectedExtension);
  writer.database_path = std::move(database_path);
  writer.host = std::move(host);
  return writer;
}

Status<> apply_storage_messages(SessionWriter& writer) {
  Status<> done = Unit{};
  try {
    done = flush(writer);
  } catch (const std::exception& e) {
    done = fail(std::string("internal error: ") + e.what());
  }
  if (!done) return flush_failed(writer, std::move(done).error());
  if (writer.last_failure) {
    Notice::Persistence answered = std::move(*writer.last_failure);
    writer.last_failure.reset();
    answered.state = PersistenceState::Saved;
    answered.pending = 0;
    answered.detail.clear();
    notify(writer, {std::move(answered)});
  }
  return Unit{};
}

void take_arrivals(SessionWriter& writer) {
  if (writer.arrivals == nullptr) return;
  while (auto message = writer.arrivals->receive_until({})) {
    if (std::holds_alternative<Retry>(*message) || std::holds_alternative<Barrier>(*message) ||
        std::holds_alternative<Snapshot>(*message)) {
      writer.held.push_back(std::move(*message));
    } else {
      writer.queue.push_back(std::move(*message));
      writer.journal_current = false;
    }
  }
}

namespace {

// The queue in its journal form (as write_journal gives it), each lap's text taken from
// `lap_texts` or made and kept there; texts of laps no longer queued are dropped.
Result<std::string> journal_text(SessionWriter& writer) {
  std::unordered_map<std::string, std::string> kept;
  std::string out = "[";
  for (const auto& message : writer.queue) {
    if (out.size() > 1) out += ',';
    const auto* lap = std::get_if<Lap>(&message);
    if (lap == nullptr) {
      VARNELL_TRY(write_storage_msg(message, out));
      continue;
    }
    std::string key = lap->id + '\n' + lap->lap.lapId + '\n' + std::to_string(lap->completed_ms);
    auto made = writer.lap_texts.find(key);
    std::string text;
    if (made != writer.lap_texts.end()) {
      text = std::move(made->second);
      writer.lap_texts.erase(made);
    } else {
      VARNELL_TRY(write_storage_msg(message, text));
    }
    out += text;
    kept.insert_or_assign(std::move(key), std::move(text));
  }
  out += ']';
  writer.lap_texts = std::move(kept);
  return out;
}

}  // namespace

void journal_queue(SessionWriter& writer) {
  if (!writer.journal_loaded || writer.queue.empty() || writer.journal_current) return;
  auto journal = journal_text(writer);
  Status<> written = journal ? util::write_file_atomic(writer.journal_path, *journal, 0)
                             : Status<>(fail(journal.error()));
  if (!written) {
    log::error(kLog, "could not journal pending session writes: " + written.error());
    return;
  }
  writer.journal_current = true;
}

void set_aside_unjournalled(SessionWriter& writer) {
  for (const auto& message : writer.queue) {
    if (std::holds_alternative<Barrier>(message) || std::holds_alternative<Snapshot>(message))
      continue;
    log::error(kLog, "pending write for session " + storage_msg_ids(message).sessionId +
                         " set aside at exit: the journal could not be read");
    append_rejected(writer, message);
  }
  writer.queue.clear();
}

}  // namespace varnell_core::engine::writer
