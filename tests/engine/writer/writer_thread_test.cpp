#include "engine/writer/writer_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/writer/journal.h"
#include "storage/db/session_rows.h"
#include "support/lap_rows.h"
#include "writer_fixtures.h"
#include "writer_rig.h"

namespace {

using namespace varnell_core::engine::writer;
namespace vw = varnell_test::writer;
namespace cmd = varnell_core::engine::command;
using varnell_test::read_file;
using vw::words;

constexpr auto kWait = std::chrono::seconds(30);

cmd::ReplyText barrier(SessionWriterLink& link) {
  auto [reply, receiver] = cmd::command_reply();
  EXPECT_FALSE(link.barrier(std::move(reply)));
  auto answer = receiver.wait_for(kWait);
  EXPECT_TRUE(answer);
  return answer ? *answer : cmd::ReplyText("no answer");
}

TEST(SessionWriterThread, StoresInOrderAndAnswersTheBarrier) {
  vw::WriterRig rig;
  auto link = spawn_session_writer(rig.dir / "gt7.db", rig.host);
  ASSERT_TRUE(link) << link.error();
  ASSERT_TRUE((*link)->send(vw::session_message("s")));
  ASSERT_TRUE((*link)->send(vw::lap_message("s", "l1", 1)));
  ASSERT_TRUE((*link)->send(End{"s"}));
  EXPECT_EQ(barrier(**link), std::nullopt);
  EXPECT_EQ(words(rig.take_notices()),
            (std::vector<std::string>{"saved:0", "saved:0", "sessionEnded:1", "saved:0"}));
  ASSERT_TRUE((*link)->snapshot());  // nothing stored to tell
  EXPECT_EQ(barrier(**link), std::nullopt);
  EXPECT_TRUE(rig.take_notices().empty());
  (*link)->close_and_join();
  EXPECT_FALSE((*link)->send(End{"s"}));
  auto [reply, receiver] = cmd::command_reply();
  EXPECT_TRUE((*link)->barrier(std::move(reply)));  // given back: the writer has ended
}

// The database cannot be opened: the barrier carries the failure, Snapshot repeats it, and
// the messages waiting at the end stay in the journal for the next start.
TEST(SessionWriterThread, AFailingDatabaseKeepsTheQueueForTheNextStart) {
  vw::WriterRig rig;
  std::filesystem::create_directory(rig.dir / "gt7.db");
  {
    auto link = spawn_session_writer(rig.dir / "gt7.db", rig.host);
    ASSERT_TRUE(link);
    (*link)->send(vw::session_message("s"));
    (*link)->send(vw::lap_message("s", "l1", 1));
    const auto answer = barrier(**link);
    ASSERT_TRUE(answer);
    rig.take_notices();
    (*link)->snapshot();
    EXPECT_FALSE(barrier(**link) == std::nullopt);
    const auto notices = rig.take_notices();
    ASSERT_GE(notices.size(), 1u);
    EXPECT_EQ(notices[0]["state"], "error");
    EXPECT_EQ(notices[0]["detail"], *answer);
    (*link)->close_and_join();
  }
  auto journal = read_journal(read_file(rig.journal()));
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->size(), 2u);
  std::filesystem::remove(rig.dir / "gt7.db");
  {
    auto link = spawn_session_writer(rig.dir / "gt7.db", rig.host);
    ASSERT_TRUE(link);
    EXPECT_EQ(barrier(**link), std::nullopt);
    (*link)->close_and_join();
  }
  auto db = varnell_test::rows::open_db(rig.dir.path());
  const auto session = varnell_core::storage::db::load_session(db, "s").value();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->laps, 1);
  EXPECT_EQ(session->status, "interrupted");  // the earlier run never ended it
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
}

// The laps the journal holds; none without one.
std::vector<std::string> journal_laps(const std::filesystem::path& file) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(file)) return out;
  auto journal = read_journal(read_file(file));
  if (!journal) return out;
  for (const auto& m : *journal)
    if (const auto* lap = std::get_if<Lap>(&m)) out.push_back(lap->lap.lapId);
  return out;
}

// Polls until the journal holds `laps`, or `limit` passes; true when it does.
bool journal_reaches(const std::filesystem::path& file, const std::vector<std::string>& laps,
                     std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (journal_laps(file) == laps) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return journal_laps(file) == laps;
}

// The fault this pins: while another program held "gt7.db" locked, the writer took one
// message per busy time-out, so completed laps sat in memory for many seconds and a kill
// lost them. Each lap is now in the journal long before one lock wait ends, the database is
// tried on the retry timer, and everything is stored once the lock goes.
TEST(SessionWriterThread, DuringAnOutageEveryLapIsJournalledAtOnceAndStoredAfterIt) {
  vw::WriterRig rig;
  auto locker = varnell_test::rows::open_db(rig.dir.path());  // makes the file
  ASSERT_TRUE(locker.execute_batch("BEGIN EXCLUSIVE"));

  auto [sender, receiver] = varnell_core::util::make_channel<StorageMsg>();
  WriterStart start{std::move(receiver), rig.dir / "gt7.db", rig.host};
  start.timing.lock_wait = std::chrono::seconds(20);  // longer than the whole test
  start.timing.journal_after = std::chrono::milliseconds(20);
  start.timing.retry_every = std::chrono::milliseconds(100);
  std::thread thread(session_writer_main, std::move(start));

  sender.send(vw::session_message("s"));
  std::vector<std::string> laps;
  for (int n = 1; n <= 3; ++n) {
    const std::string id = "l" + std::to_string(n);
    sender.send(vw::lap_message("s", id, n));
    laps.push_back(id);
    EXPECT_TRUE(journal_reaches(rig.journal(), laps, std::chrono::seconds(4))) << id;
  }
  ASSERT_TRUE(locker.execute_batch("ROLLBACK"));
  const auto stored_end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::filesystem::exists(rig.journal()) && std::chrono::steady_clock::now() < stored_end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(std::filesystem::exists(rig.journal()));
  sender.close();
  thread.join();
  auto db = varnell_test::rows::open_db(rig.dir.path());
  const auto session = varnell_core::storage::db::load_session(db, "s").value();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->laps, 3);
  const auto notices = rig.take_notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back()["state"], "saved") << "the failure answered once the lock went";
}

TEST(SessionWriterThread, ARefusedThreadIsAnError) {
  vw::WriterRig rig;
  auto refuse = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
  auto link = spawn_session_writer(rig.dir / "gt7.db", rig.host, refuse);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().rfind("spawn storage thread: ", 0), 0u) << link.error();
}

}  // namespace
