/*
 * Runs the file logger on real temporary folders and reads the files back, to check the level
 * filter, the form of a line, rotation, and links found where the folder or the file should be.
 * Most tests get a logger from `started`, log a few records and compare lines with the timestamp
 * cut off, because those records carry the real clock. The formatting tests call the formatting
 * functions with a fixed time instead. Files are read while the logger is still alive, so the
 * tests rely on a record being in the file once `log` returns. The last test works on the
 * process-wide installation and clears the sink when it ends.
 */
#include "log/file_logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"

namespace varnell_core::log {
namespace {

namespace fs = std::filesystem;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// "2026-01-05T14:03:07.123Z " is 25 bytes; the rest of a line follows it.
std::string without_timestamp(const std::string& line) { return line.substr(25); }

// A line feed at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives two. A last
// line without its line feed is counted as well, so a test that cares about whole lines has to
// check the ending itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `sys_days` counts from 1970-01-01 in UTC, so the time zone of the machine plays no part, and a
// date before 1970 gives a negative time, which the timestamp test needs.
std::chrono::system_clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s,
                                          int ms) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
         milliseconds{ms};
}

// Throws instead of asserting because a fatal gtest assertion can only stand in a function that
// returns void. The exception ends the calling test with the logger's own error text.
std::shared_ptr<FileLogger> started(const fs::path& logs) {
  auto logger = FileLogger::start(logs);
  if (!logger) throw std::runtime_error(logger.error());
  return std::move(logger).value();
}

TEST(FileLogger, LevelFilter) {
  struct Case {
    Level level;
    const char* target;
    bool written;
  };
  // Debug passes for the target "gt7" itself and for targets under "gt7::". "gt" is too short and
  // "xgt7::ui" has the name in the wrong place, so a plain substring search would fail here. Trace
  // is refused even under "gt7::".
  const Case cases[] = {
      {Level::Warn, "varnell_core::engine", true},
      {Level::Error, "varnell_core::engine", true},
      {Level::Info, "varnell_core::engine", true},
      {Level::Debug, "varnell_core::engine", false},
      {Level::Debug, "gt7::ui", true},
      {Level::Debug, "gt7::remote", true},
      {Level::Debug, "gt7", true},
      {Level::Debug, "gt", false},
      {Level::Debug, "xgt7::ui", false},
      {Level::Trace, "gt7::ui", false},
      {Level::Trace, "varnell_core::engine", false},
  };
  TempDir dir;
  auto logger = started(dir / "logs");
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // The filter function and the file are held to the same column of the table, so a logger that
    // ignored its own filter would be noticed.
    EXPECT_EQ(FileLogger::enabled(c.level, c.target), c.written) << c.target;
    logger->log(c.level, c.target, "m");
    std::string name(level_name(c.level));
    // Pads to the five-character column: "INFO" becomes "INFO ", and with the separating space the
    // expected text has two spaces before the target. "ERROR" is left as it is.
    name.resize(5, ' ');
    if (c.written) expected.push_back(name + " " + c.target + ": m");
  }
  std::vector<std::string> written;
  for (const auto& line : lines_of(read_file(dir / "logs" / "gt7.log")))
    written.push_back(without_timestamp(line));
  EXPECT_EQ(written, expected);
}

TEST(FileLogger, LineHasAFiveCharacterLevelColumnAndEscapesLineBreaks) {
  const auto at = utc(2026, 1, 5, 14, 3, 7, 123);
  struct Case {
    Level level;
    const char* message;
    const char* line;
  };
  // The timestamp with its space takes 25 bytes, the level column 5 and one more space follows, so
  // the target starts at offset 31 whatever the level.
  const Case cases[] = {
      {Level::Info, "x", "2026-01-05T14:03:07.123Z INFO  t: x\n"},
      {Level::Warn, "x", "2026-01-05T14:03:07.123Z WARN  t: x\n"},
      {Level::Error, "x", "2026-01-05T14:03:07.123Z ERROR t: x\n"},
      {Level::Debug, "x", "2026-01-05T14:03:07.123Z DEBUG t: x\n"},
      // A message cannot forge a line: line feed and carriage return are written escaped,
      // everything else (a backslash too) as it is.
      {Level::Warn, "a\nb", "2026-01-05T14:03:07.123Z WARN  t: a\\nb\n"},
      {Level::Warn, "a\r\nb\\n", "2026-01-05T14:03:07.123Z WARN  t: a\\r\\nb\\n\n"},
      {Level::Info, "", "2026-01-05T14:03:07.123Z INFO  t: \n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_log_line(c.level, "t", c.message, at), c.line) << c.message;
}

// Regression: control characters other than line feed and carriage return reached the file
// raw, so a `cat` of it cleared the terminal and NEL or U+2028 forged lines.
TEST(FileLogger, ControlCharactersAreWrittenEscaped) {
  const auto at = utc(2026, 1, 5, 14, 3, 7, 123);
  struct Case {
    // A `std::string`, not a `const char*`, because one message holds a zero byte and would
    // otherwise end at "a".
    std::string message;
    std::string written;
  };
  // In UTF-8 the controls U+0080 to U+009F are the bytes C2 80 to C2 9F, so U+00A0 (C2 A0) is the
  // first one past them. The "nel" literals are split because a hex escape takes in as many hex
  // digits as follow: the "c1" after \x85 would become part of it.
  const Case cases[] = {
      {"\x1b[2J\x1b]0;owned\x07", "\\u001b[2J\\u001b]0;owned\\u0007"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
      {"tab\tstays", "tab\tstays"},
      {"nel\xc2\x85"
       "c1\xc2\x80\xc2\x9f",
       "nel\\u0085c1\\u0080\\u009f"},
      {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
      // Printable text beside them is untouched: é, ’, U+00A0, a cut sequence at the end.
      {"\xc3\xa9\xe2\x80\x99\xc2\xa0\xe2\x80", "\xc3\xa9\xe2\x80\x99\xc2\xa0\xe2\x80"},
      {"\xc2", "\xc2"},
      {"mixed\r\n\x1b", "mixed\\r\\n\\u001b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_log_line(Level::Warn, "t", c.message, at),
              "2026-01-05T14:03:07.123Z WARN  t: " + c.written + "\n")
        << c.message;
}

TEST(FileLogger, TimestampIsUtcWithMillisecondsAndNeverBefore1970) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point time;
    const char* text;
  };
  // The last instant of 1969 is one millisecond before the epoch and must give the epoch itself,
  // not a time of day counted backwards. In the last row 5 ms and 999 µs make 5.999 ms, written as
  // .005.
  const Case cases[] = {
      {utc(2026, 1, 5, 14, 3, 7, 123), "2026-01-05T14:03:07.123Z"},
      {utc(2028, 2, 29, 23, 59, 59, 999), "2028-02-29T23:59:59.999Z"},
      {utc(1969, 12, 31, 23, 59, 59, 999), "1970-01-01T00:00:00.000Z"},
      {utc(1900, 3, 1, 0, 0, 0, 0), "1970-01-01T00:00:00.000Z"},
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      // Sub-millisecond parts are dropped, not rounded.
      {utc(2000, 1, 1, 0, 0, 0, 5) + microseconds{999}, "2000-01-01T00:00:00.005Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_log_timestamp(c.time), c.text);
}

TEST(FileLogger, StartupMessageNamesTheVersionAndTheSystem) {
  // The version is spelled out here and again in the header line that the installation test
  // expects, so a new version number has to be entered in both.
  EXPECT_EQ(startup_message(), "Varnell 0.7.0 started (linux x86_64)");
}

TEST(FileLogger, RotatesAtStartOnlyAboveOneMebibyte) {
  struct Case {
    std::size_t size;
    bool rotated;
  };
  // The limit is 2^20 = 1,048,576 bytes. A file of exactly that size stays, one byte more rotates
  // it.
  for (const Case c : {Case{1'048'577, true}, Case{1'048'576, false}, Case{10, false}}) {
    TempDir dir;
    const std::string old(c.size, 'o');
    write_file(dir / "logs" / "gt7.log", old);
    auto logger = started(dir / "logs");
    logger->log(Level::Info, kLoggingTarget, "header");
    const std::string current = read_file(dir / "logs" / "gt7.log");
    if (c.rotated) {
      EXPECT_EQ(read_file(dir / "logs" / "gt7.log.1"), old);
      EXPECT_EQ(lines_of(current).size(), 1u);
      EXPECT_TRUE(current.ends_with("varnell_core::logging: header\n"));
    } else {
      EXPECT_FALSE(fs::exists(dir / "logs" / "gt7.log.1")) << c.size;
      EXPECT_TRUE(current.starts_with(old));
      // The clock is read again here, later than for the record itself. That does no harm, since
      // the timestamp has a fixed width and only the sizes are compared.
      EXPECT_EQ(current.size() - old.size(), format_log_line(Level::Info, kLoggingTarget, "header",
                                                             std::chrono::system_clock::now())
                                                 .size());
    }
  }
}

TEST(FileLogger, AFileGrownPastTheLimitIsRotatedBeforeTheNextRecord) {
  TempDir dir;
  // Exactly at the limit, so the start leaves the file alone. The size is looked at before a
  // record is written: the header still goes into the old file and takes it over the limit, and
  // "next" is the first line of the new one. A log can therefore end up longer than the limit by a
  // record.
  const std::string old(1'048'576, 'o');
  write_file(dir / "logs" / "gt7.log", old);
  auto logger = started(dir / "logs");
  logger->log(Level::Info, kLoggingTarget, "header");  // now one line past the limit
  logger->log(Level::Warn, "gt7::ui", "next");
  const std::string previous = read_file(dir / "logs" / "gt7.log.1");
  EXPECT_TRUE(previous.starts_with(old));
  EXPECT_TRUE(previous.ends_with("INFO  varnell_core::logging: header\n"));
  const auto current = lines_of(read_file(dir / "logs" / "gt7.log"));
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(without_timestamp(current[0]), "WARN  gt7::ui: next");
}

// The logger counts what it writes; what another writer appends is seen at the next size
// check, so the file is rotated within kSizeCheckEvery records.
TEST(FileLogger, AnotherWritersGrowthIsSeenWithinTheSizeCheckPeriod) {
  TempDir dir;
  auto logger = started(dir / "logs");
  logger->log(Level::Info, kLoggingTarget, "header");
  {
    // The inner scope closes this stream, which puts its bytes into the file before the logger
    // writes again.
    std::ofstream other(dir / "logs" / "gt7.log", std::ios::binary | std::ios::app);
    other << std::string(1'048'576, 'x') << '\n';
  }
  // One record more than the period, so a size check falls within the loop wherever the header
  // left the count.
  for (unsigned i = 0; i <= kSizeCheckEvery; ++i) logger->log(Level::Warn, "gt7::ui", "more");
  ASSERT_TRUE(std::filesystem::exists(dir / "logs" / "gt7.log.1"));
  EXPECT_LT(std::filesystem::file_size(dir / "logs" / "gt7.log"), 1'048'576u);
}

TEST(FileLogger, RotationShiftsTheOlderFilesAndKeepsThree) {
  struct Case {
    bool with_second;  // a missing ".2" is skipped, the other steps still run
  };
  for (const Case c : {Case{true}, Case{false}}) {
    TempDir dir;
    const fs::path logs = dir / "logs";
    // One byte over the limit, so the start alone rotates. The contents name the files' old
    // places: "two" moves to ".3", "one" to ".2" and the big file to ".1", while "three" is
    // dropped. The moves have to go from the oldest down, or a file would be overwritten before it
    // had moved on.
    write_file(logs / "gt7.log", std::string(1'048'577, 'c'));
    write_file(logs / "gt7.log.1", "one");
    if (c.with_second) write_file(logs / "gt7.log.2", "two");
    write_file(logs / "gt7.log.3", "three");
    auto logger = started(logs);
    EXPECT_EQ(read_file(logs / "gt7.log.1"), std::string(1'048'577, 'c'));
    EXPECT_EQ(read_file(logs / "gt7.log.2"), "one");
    if (c.with_second) {
      EXPECT_EQ(read_file(logs / "gt7.log.3"), "two");
    } else {
      // Nothing moves into ".3" when ".2" is missing, yet the old ".3" must be gone: it is removed
      // in its own right, not merely overwritten.
      EXPECT_FALSE(fs::exists(logs / "gt7.log.3"));
    }
    EXPECT_FALSE(fs::exists(logs / "gt7.log.4"));
    // The new file exists, empty, before any record is logged.
    EXPECT_EQ(read_file(logs / "gt7.log"), "");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(logs)) ++files;
    EXPECT_EQ(files, c.with_second ? 4u : 3u);
  }
}

TEST(FileLogger, ConcurrentRecordsStayWholeLines) {
  constexpr int kThreads = 8;
  // The 80,000 lines come to 3,271,120 bytes, a little over three times the limit, so the three
  // kept files and the current one hold them. Raise this far enough for a fourth rotation and the
  // oldest lines are deleted, which fails the counts below.
  constexpr int kRecords = 10'000;
  TempDir dir;
  const fs::path logs = dir / "logs";
  auto logger = started(logs);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < kRecords; ++i)
        logger->log(Level::Info, "t", std::to_string(t) + "-" + std::to_string(i));
    });
  for (auto& thread : threads) thread.join();

  // About 3.2 MB in lines of ~40 bytes: three rotations at most, so nothing is dropped.
  std::set<std::string> seen;
  std::size_t lines = 0;
  for (const char* name : {"gt7.log.3", "gt7.log.2", "gt7.log.1", "gt7.log"}) {
    // How many rotations happen depends on the total size, so a numbered file may be absent.
    if (!fs::exists(logs / name)) continue;
    const std::string text = read_file(logs / name);
    // A rotation falls between records, so no file may end in the middle of a line.
    ASSERT_TRUE(text.empty() || text.ends_with('\n')) << name;
    for (const auto& line : lines_of(text)) {
      ++lines;
      // Offset 24 is the space after the timestamp, and " INFO  t: " is ten characters long, so
      // the message starts at 34. Two records mixed into one line would break this pattern or the
      // counts below.
      ASSERT_EQ(line.size() > 34 ? line.substr(24, 10) : "", " INFO  t: ") << line;
      seen.insert(line.substr(34));
    }
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(kThreads * kRecords));
  // The line count shows a lost record. The set shows one written twice in place of another, since
  // each message, such as "3-1234", is unique.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRecords));
  EXPECT_FALSE(fs::exists(logs / "gt7.log.4"));
}

TEST(FileLogger, NeverWritesThroughALinkAndRetriesAtTheNextRecord) {
  TempDir dir;
  const fs::path logs = dir / "logs";
  write_file(dir / "target.txt", "precious\n");
  fs::create_directories(logs);
  fs::create_symlink(dir / "target.txt", logs / "gt7.log");
  // The start succeeds although the log cannot be opened; the record that follows is dropped
  // without an error.
  auto logger = started(logs);
  logger->log(Level::Warn, "gt7::ui", "through the link?");
  EXPECT_EQ(read_file(dir / "target.txt"), "precious\n");

  // Removes the link itself, not the file it points to.
  fs::remove(logs / "gt7.log");
  logger->log(Level::Warn, "gt7::ui", "after");
  const auto lines = lines_of(read_file(logs / "gt7.log"));
  // One line only: the record refused earlier was not kept for later.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(without_timestamp(lines[0]), "WARN  gt7::ui: after");
  struct stat st {};
  ASSERT_EQ(::stat((logs / "gt7.log").c_str(), &st), 0);
  // The new log is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Regression: a hard link planted at "gt7.log" was written through to the file outside the
// logs folder. The linked name is moved aside and a new log started, at start-up and at a
// reopen alike.
TEST(FileLogger, AHardLinkedLogIsMovedAsideAndANewOneStarted) {
  TempDir dir;
  const fs::path logs = dir / "logs";
  fs::create_directories(logs);
  write_file(dir / "outside.txt", "precious\n");
  // A hard link is an ordinary file to a check for symbolic links; its link count of two gives it
  // away. Both names must be on one file system, hence the shared temporary folder.
  fs::create_hard_link(dir / "outside.txt", logs / "gt7.log");
  auto logger = started(logs);
  logger->log(Level::Warn, "gt7::ui", "first");
  EXPECT_EQ(read_file(dir / "outside.txt"), "precious\n");
  // Lists the folder anew at each call, so it can be used again after the second link is planted.
  const auto moved_aside = [&] {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(logs))
      if (entry.path().filename().string().starts_with("gt7.log.linked-"))
        names.push_back(entry.path());
    return names;
  };
  ASSERT_EQ(moved_aside().size(), 1u);
  // "gt7.log.linked-" is 15 characters long; what follows must be digits only.
  const std::string suffix = moved_aside()[0].filename().string().substr(15);
  EXPECT_FALSE(suffix.empty());
  EXPECT_EQ(suffix.find_first_not_of("0123456789"), std::string::npos) << suffix;
  EXPECT_EQ(fs::hard_link_count(logs / "gt7.log"), 1u);
  ASSERT_EQ(lines_of(read_file(logs / "gt7.log")).size(), 1u);
  EXPECT_EQ(without_timestamp(lines_of(read_file(logs / "gt7.log"))[0]), "WARN  gt7::ui: first");

  // A rotation makes the logger open "gt7.log" again; a link planted there meanwhile is
  // moved aside too.
  logger.reset();
  // Clears the first moved name, so that the count of one at the end can only come from the second
  // move.
  fs::remove(moved_aside()[0]);
  fs::remove(logs / "gt7.log");
  fs::create_hard_link(dir / "outside.txt", logs / "gt7.log");
  // Opens the log directly, without having to grow a file to the limit first. The descriptor
  // belongs to the caller, who closes it below.
  const int fd = open_log_file(logs);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);
  EXPECT_EQ(read_file(dir / "outside.txt"), "precious\n");
  EXPECT_EQ(read_file(logs / "gt7.log"), "x\n");
  EXPECT_EQ(moved_aside().size(), 1u);
}

TEST(FileLogger, ALogsFolderThatIsALinkIsNotWrittenInto) {
  TempDir dir;
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "logs");
  // As with a linked file, the start reports no error and the record is simply not written.
  auto logger = started(dir / "logs");
  logger->log(Level::Error, "t", "x");
  rotate_logs(dir / "logs");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(FileLogger, AFolderThatCannotBeMadeIsAnError) {
  TempDir dir;
  // A plain file stands where a parent folder is needed, so making the folder fails for any user,
  // root included, which a test based on permissions could not promise.
  write_file(dir / "file", "x");
  const auto logger = FileLogger::start(dir / "file" / "logs");
  ASSERT_FALSE(logger.ok());
  EXPECT_FALSE(logger.error().empty());
}

TEST(FileLogger, AHolderThatThrowsPoisonsTheLoggerForGood) {
  TempDir dir;
  auto logger = started(dir / "logs");
  logger->log(Level::Info, "t", "before");
  // The exception must reach the caller unchanged as well as mark the logger.
  EXPECT_THROW(detail::hold_file_logger(*logger, [] { throw std::runtime_error("inside"); }),
               std::runtime_error);
  EXPECT_TRUE(logger->poisoned());
  // Logging and flushing on a poisoned logger do nothing and do not throw, so code that logs needs
  // no check of its own.
  logger->log(Level::Error, "t", "after");
  logger->flush();
  const auto lines = lines_of(read_file(dir / "logs" / "gt7.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(without_timestamp(lines[0]), "INFO  t: before");

  // A holder that returns normally leaves a sound logger as it was.
  TempDir other;
  auto sound = started(other / "logs");
  detail::hold_file_logger(*sound, [] {});
  EXPECT_FALSE(sound->poisoned());
}

// The one test of the process-wide installation: only the first call installs the logger
// and writes the header; a later call only makes its folder and file.
TEST(FileLogger, InitLoggingInstallsOnceAndWritesOneHeader) {
  TempDir dir;
  const fs::path first = logs_dir(dir.path());
  EXPECT_EQ(first, dir / "logs");
  // Needs a process in which nothing has called `init_logging` yet; run a second time in the same
  // process, this test would find no header.
  const auto installed = init_logging(first);
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(*installed, first);
  write(Level::Debug, "varnell_core::engine", "module debug is filtered");
  write(Level::Debug, "gt7::ui", "ui debug");
  write(Level::Trace, "gt7::ui", "trace never");

  const auto again = init_logging(dir / "second" / "logs");
  ASSERT_TRUE(again.ok());
  // The second folder gets its empty file, while the record below still goes to the first.
  EXPECT_EQ(read_file(dir / "second" / "logs" / "gt7.log"), "");
  write(Level::Warn, "gt7::ui", "still the first");

  const auto lines = lines_of(read_file(first / "gt7.log"));
  // The header and two records; the engine's debug and the trace record were filtered out.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(without_timestamp(lines[0]),
            "INFO  varnell_core::logging: Varnell 0.7.0 started (linux x86_64)");
  EXPECT_EQ(without_timestamp(lines[1]), "DEBUG gt7::ui: ui debug");
  EXPECT_EQ(without_timestamp(lines[2]), "WARN  gt7::ui: still the first");
  // Without this, tests that run later in the process would still log into this test's folder.
  set_sink({});
}

}  // namespace
}  // namespace varnell_core::log
