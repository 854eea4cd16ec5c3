/*
 * Drives the session writer synchronously. A test seeds the journal file or the writer's queue,
 * calls apply_storage_messages, then checks the notices the host recorded, the rows in the
 * database, and the journal and rejected files. With no writer thread running, the notice lists
 * can be compared exactly and in order. take_notices empties the host, so a check sees only what
 * came after the one before it.
 */
#include "engine/writer/session_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/writer/journal.h"
#include "storage/db/database_replaced.h"
#include "storage/db/session_rows.h"
#include "support/lap_rows.h"
#include "writer_fixtures.h"
#include "writer_rig.h"

namespace {

using namespace varnell_core::engine::writer;
namespace vw = varnell_test::writer;
namespace sdb = varnell_core::storage::db;
using varnell_test::read_file;
using varnell_test::write_file;
using vw::words;

// Goes through write_journal, so a seeded file has the format the code itself writes. The vector's
// order becomes the order of replay.
std::string journal_of(std::vector<StorageMsg> messages) {
  std::deque<StorageMsg> queue;
  for (auto& m : messages) queue.push_back(std::move(m));
  return write_journal(queue).value();
}

std::vector<StorageMsg> list(StorageMsg a) {
  std::vector<StorageMsg> out;
  out.push_back(std::move(a));
  return out;
}
// Builds the vector by push_back because an initializer_list has const elements, which can be
// copied but not moved.
template <class... M>
std::vector<StorageMsg> list(StorageMsg a, M... rest) {
  // With one argument left, overload resolution prefers the plain function above to this template,
  // so the call does not recurse.
  auto out = list(std::move(a));
  (out.push_back(std::move(rest)), ...);
  return out;
}

// Reads over a connection of its own while the writer's may still be open, so it sees only what
// the writer has committed. Empty when no session has this id.
std::optional<sdb::StoredSession> stored(const vw::WriterRig& rig, const std::string& id) {
  auto db = varnell_test::rows::open_db(rig.dir.path());
  return sdb::load_session(db, id).value();
}

std::int64_t lap_count(const vw::WriterRig& rig, const std::string& id) {
  auto s = stored(rig, id);
  // -1 keeps a missing session apart from one with no laps, and turns it into a failed comparison
  // instead of a read through an empty optional.
  return s ? s->laps : -1;
}

TEST(SessionWriter, AFirstRunWithoutJournalSendsNothing) {
  vw::WriterRig rig;
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  EXPECT_TRUE(rig.take_notices().empty());
  // An empty queue still opens the database, and a missing journal counts as loaded, not as an
  // error.
  EXPECT_TRUE(rig.writer.connection);
  EXPECT_TRUE(rig.writer.journal_loaded);
}

TEST(SessionWriter, AJournalOfTwoLapsAndAnEndIsStoredThenDeleted) {
  vw::WriterRig rig;
  write_file(rig.journal(), journal_of(list(vw::session_message("s"), vw::lap_message("s", "l1", 1),
                                            vw::lap_message("s", "l2", 2), End{"s"})));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  // The number is what is still pending after each message: four messages give 3, 2, 1, 0. The End
  // reports its session's two laps just before its own saved:0.
  EXPECT_EQ(words(rig.take_notices()), (std::vector<std::string>{"saved:3", "saved:2", "saved:1",
                                                                 "sessionEnded:2", "saved:0"}));
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
  const auto session = stored(rig, "s");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->laps, 2);
  EXPECT_EQ(session->status, "closed");
  // The apostrophe in the name shows that the text comes through both the journal's JSON and the
  // database unchanged.
  EXPECT_EQ(session->carName, "R34 GT-R V-spec II Nur '02");
}

// The journal of a crashed run, with a request that does not belong in it: the request is
// set aside (and told so), the closed session stays closed, the reopened one is interrupted
// again.
TEST(SessionWriter, AReplayedJournalLeavesItsOpenSessionInterrupted) {
  vw::WriterRig rig;
  write_file(rig.journal(), journal_of(list(Retry{}, vw::session_message("s-one"), End{"s-one"},
                                            vw::session_message("s-two"))));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  const auto notices = rig.take_notices();
  // A message set aside counts down like a stored one, so the four journal entries give four
  // "saved" notices.
  EXPECT_EQ(words(notices), (std::vector<std::string>{"saved:3", "saved:2", "saved:1", "saved:0"}));
  // Retry carries no session id, so its notice is filed under "storage".
  EXPECT_EQ(notices[0]["sessionId"], "storage");
  EXPECT_EQ(notices[0]["detail"], "set aside: invalid pending write");
  EXPECT_EQ(notices[1]["detail"], "");
  EXPECT_EQ(stored(rig, "s-one")->status, "closed");
  const auto two = stored(rig, "s-two");
  EXPECT_EQ(two->status, "interrupted");
  EXPECT_TRUE(two->endedMs);
  EXPECT_EQ(read_file(rig.rejected()), "\"Retry\"\n");
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
}

TEST(SessionWriter, AnUnreadableJournalIsKeptAndRetried) {
  vw::WriterRig rig;
  write_file(rig.journal(), "[{");
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The End pushed on each pass stays queued when the flush fails, so two of them are waiting
    // after the loop.
    rig.writer.queue.push_back(End{"late"});
    auto done = apply_storage_messages(rig.writer);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().rfind("invalid pending session journal: ", 0), 0u) << done.error();
    const auto notices = rig.take_notices();
    // One notice per failed flush, not per message: the second pass has two messages queued and
    // still sends one.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]["state"], "error");
    EXPECT_EQ(notices[0]["detail"], done.error());
    // The queue must not be written over a journal that could not be read, or the writes that file
    // still holds would be lost.
    EXPECT_EQ(read_file(rig.journal()), "[{");
  }
  write_file(rig.journal(), journal_of(list(vw::session_message("early"))));
  rig.writer.queue.push_back(vw::session_message("late"));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  // One journal message and three queued ones (End, End, Session) count down from 3 to 0. The
  // extra saved:0 answers the failure reported earlier.
  EXPECT_EQ(words(rig.take_notices()),
            (std::vector<std::string>{"saved:3", "saved:2", "saved:1", "saved:0", "saved:0"}));
  EXPECT_TRUE(stored(rig, "early"));
  EXPECT_TRUE(stored(rig, "late"));
}

TEST(SessionWriter, AWriterEndingOnAnUnreadableJournalSetsItsQueueAside) {
  vw::WriterRig rig;
  write_file(rig.journal(), "not json");
  rig.writer.queue.push_back(End{"a"});
  rig.writer.queue.push_back(Track{"a", "Spa"});
  ASSERT_FALSE(apply_storage_messages(rig.writer));
  // The failed flush left both messages queued, and the unreadable journal cannot take them. They
  // go to the rejected file instead, one JSON object a line in queue order, and the journal keeps
  // its bytes.
  set_aside_unjournalled(rig.writer);
  EXPECT_TRUE(rig.writer.queue.empty());
  EXPECT_EQ(read_file(rig.rejected()),
            "{\"End\":{\"id\":\"a\"}}\n{\"Track\":{\"id\":\"a\",\"name\":\"Spa\"}}\n");
  EXPECT_EQ(read_file(rig.journal()), "not json");
}

TEST(SessionWriter, ALapWithoutSessionRowGetsAMinimalOne) {
  vw::WriterRig rig;
  rig.writer.queue.push_back(vw::lap_message("orphan", "l1", 1));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  const auto notices = rig.take_notices();
  // The session row made for the lap is not announced: the single notice belongs to the lap.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["sessionId"], "orphan");
  EXPECT_EQ(notices[0]["lapId"], "l1");
  EXPECT_EQ(lap_count(rig, "orphan"), 1);
}

TEST(SessionWriter, AnEndWithoutLapsSendsNoSessionEnded) {
  vw::WriterRig rig;
  rig.writer.queue.push_back(vw::session_message("s"));
  rig.writer.queue.push_back(End{"s"});
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  // Without laps the sessionEnded notice is left out, but the End still counts as a message and
  // still closes the session.
  EXPECT_EQ(words(rig.take_notices()), (std::vector<std::string>{"saved:1", "saved:0"}));
  EXPECT_EQ(stored(rig, "s")->status, "closed");
}

// A refusal for good is set aside and the next message still goes in; a trigger's refusal
// (or anything else) waits in the journal.
TEST(SessionWriter, RefusalsAreSetAsideAndFailuresWait) {
  struct Case {
    const char* trigger;  // planted in the database first, or null
    // Makes the message when its case runs. The braced list copies its cases into the vector, and
    // a function can be copied whatever the message allows.
    std::function<StorageMsg()> make;
    bool set_aside;
    const char* why;
  };
  const std::vector<Case> cases = {
      {nullptr,
       [] {
         auto lap = vw::lap_message("s", "nan", 1);
         // SQLite turns a bound NaN into NULL, which is what breaks the constraint.
         lap.lap.timeMs = std::nan("");
         return StorageMsg{std::move(lap)};
       },
       true, "a lap without a time breaks NOT NULL"},
      {nullptr,
       [] {
         varnell_core::session::records::RaceUpdate update;
         update.events.push_back({});
         return StorageMsg{Race{"s", update}};
       },
       true, "a race event without id"},
      {"CREATE TRIGGER no_laps BEFORE INSERT ON stored_laps BEGIN SELECT RAISE(ABORT,'no'); END",
       [] { return StorageMsg{vw::lap_message("s", "l", 1)}; }, false,
       "a trigger's constraint is no refusal for good"},
  };
  for (const auto& c : cases) {
    vw::WriterRig rig;
    if (c.trigger) {
      // open_db has to leave the tables in place, since CREATE TRIGGER needs stored_laps to exist.
      // The writer then opens a database that already has the trigger.
      auto db = varnell_test::rows::open_db(rig.dir.path());
      ASSERT_TRUE(db.execute(c.trigger)) << c.why;
    }
    rig.writer.queue.push_back(vw::session_message("s"));
    rig.writer.queue.push_back(c.make());
    // Follows the message under test to show whether the queue moves past it.
    rig.writer.queue.push_back(Track{"s", "After"});
    const bool done = static_cast<bool>(apply_storage_messages(rig.writer));
    const auto notices = rig.take_notices();
    EXPECT_EQ(done, c.set_aside) << c.why;
    if (c.set_aside) {
      EXPECT_EQ(words(notices), (std::vector<std::string>{"saved:2", "saved:1", "saved:0"}))
          << c.why;
      EXPECT_EQ(notices[1]["detail"].get<std::string>().rfind("set aside: ", 0), 0u) << c.why;
      EXPECT_EQ(stored(rig, "s")->trackName, "After") << c.why;
      EXPECT_FALSE(read_file(rig.rejected()).empty()) << c.why;
      EXPECT_FALSE(std::filesystem::exists(rig.journal())) << c.why;
    } else {
      // The session is stored, leaving two. The lap then fails and still counts as pending, and
      // the flush stops there, so the Track behind it is not tried.
      EXPECT_EQ(words(notices), (std::vector<std::string>{"saved:2", "error:2"})) << c.why;
      EXPECT_FALSE(std::filesystem::exists(rig.rejected())) << c.why;
      auto journal = read_journal(read_file(rig.journal()));
      ASSERT_TRUE(journal) << c.why;
      // The lap and the Track; the stored session is no longer in the journal.
      EXPECT_EQ(journal->size(), 2u) << c.why;
    }
  }
}

// Another connection holds the write lock past the busy time-out: the lap waits in the
// journal, and the first complete flush answers the stored failure.
TEST(SessionWriter, ADatabaseLockedPastItsBusyTimeOut) {
  vw::WriterRig rig;
  // Opens the writer's connection before the lock is taken, so the failure below comes from the
  // write and not from opening the file.
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  {
    auto other = varnell_test::rows::open_db(rig.dir.path());
    // IMMEDIATE takes the write lock at once, without waiting for a first write.
    ASSERT_TRUE(other.execute("BEGIN IMMEDIATE"));
    rig.writer.queue.push_back(vw::lap_message("s", "l1", 1));
    auto done = apply_storage_messages(rig.writer);
    ASSERT_FALSE(done);
    const auto notices = rig.take_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]["state"], "error");
    EXPECT_EQ(notices[0]["pending"], 1);
    EXPECT_EQ(notices[0]["sessionId"], "s");
    EXPECT_EQ(notices[0]["lapId"], "l1");
    auto journal = read_journal(read_file(rig.journal()));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->size(), 1u);
    ASSERT_TRUE(other.execute("ROLLBACK"));
  }
  rig.writer.queue.push_back(vw::lap_message("s", "l2", 2));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  const auto notices = rig.take_notices();
  // The failed l1 is still ahead of l2, giving saved:1 and saved:0. The last saved:0 names l1
  // again, because that is the lap the error notice named.
  EXPECT_EQ(words(notices), (std::vector<std::string>{"saved:1", "saved:0", "saved:0"}));
  EXPECT_EQ(notices[2]["lapId"], "l1");
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
  EXPECT_EQ(lap_count(rig, "s"), 2);
}

TEST(SessionWriter, AFolderInPlaceOfTheDatabaseFailsUntilItGoes) {
  vw::WriterRig rig;
  // SQLite cannot open a directory as a database, so the flush fails before any write is tried.
  std::filesystem::create_directory(rig.dir / "gt7.db");
  rig.writer.queue.push_back(vw::session_message("s"));
  auto done = apply_storage_messages(rig.writer);
  ASSERT_FALSE(done);
  const auto notices = rig.take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["sessionId"], "s");
  EXPECT_TRUE(std::filesystem::exists(rig.journal()));
  std::filesystem::remove(rig.dir / "gt7.db");
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  // The first notice is for the session itself, the second answers the failure.
  EXPECT_EQ(words(rig.take_notices()), (std::vector<std::string>{"saved:0", "saved:0"}));
  EXPECT_TRUE(stored(rig, "s"));
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
}

// The fault this pins: a reset removed "gt7.db" under the writer's open connection, and the
// laps that followed went into the removed file while the writer reported them saved.
TEST(SessionWriter, AReplacedDatabaseIsReopenedBeforeTheNextWrite) {
  vw::WriterRig rig;
  rig.writer.queue.push_back(vw::session_message("before"));
  rig.writer.queue.push_back(vw::lap_message("before", "l1", 1));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  // The -wal and -shm files belong to the database too: committed pages may still be in the -wal,
  // so the three go together.
  for (const char* file : {"gt7.db", "gt7.db-wal", "gt7.db-shm"})
    std::filesystem::remove(rig.dir / file);
  // On POSIX systems an open file stays writable after its name is removed, so the old connection
  // would not fail by itself. The mark is what makes the writer reopen.
  sdb::mark_database_replaced();
  rig.writer.queue.push_back(vw::lap_message("during", "l2", 1));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  EXPECT_EQ(lap_count(rig, "during"), 1);
  // Its absence proves that the writes went into a new file.
  EXPECT_FALSE(stored(rig, "before"));
  // A second write without a new mark must reach the same reopened database, hence two laps.
  rig.writer.queue.push_back(vw::lap_message("during", "l3", 2));
  ASSERT_TRUE(apply_storage_messages(rig.writer));
  EXPECT_EQ(lap_count(rig, "during"), 2);
}

}  // namespace
