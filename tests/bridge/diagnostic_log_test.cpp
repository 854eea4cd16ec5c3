/*
 * Writes log files into temporary folders and checks the text that the diagnostic_log request
 * answers. That text is the end of "gt7.log.1" followed by "gt7.log", limited to kLimit bytes, and
 * it starts after a line feed when bytes were cut. Expected answers come from a plain model that
 * joins both files in memory, or are written out by hand for the edges. Other tests cover broken
 * UTF-8, symbolic links and a file far larger than the limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bridge/app_info_requests.h"
#include "bridge/bridge.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;
using varnell_test::write_file;

// 2 MiB, which is 2 * 1,048,576 bytes.
constexpr std::size_t kLimit = 2'097'152;

std::string diagnostic_log(const fs::path& data_dir) {
  const auto outcome =
      bridge_call("diagnostic_log", json::Value::object(), data_dir, CommandSink{});
  // An outcome of the wrong kind becomes a marker text, so the caller's comparison fails and
  // prints the bridge's error.
  if (outcome.kind != BridgeOutcome::Kind::Value || !outcome.value.is_string())
    return "<not a string: " + outcome.error + ">";
  return outcome.value.get<std::string>();
}

// Numbered lines of about 40 bytes up to `bytes` in all (the last one cut there).
std::string numbered_lines(const std::string& prefix, std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i)
    text += prefix + " line " + std::to_string(i) + " of the older log file\n";
  text.resize(bytes);
  return text;
}

// What the answer is by its definition: the whole ".1" then the whole "gt7.log", its last
// kLimit bytes, and when bytes were cut everything up to the first line feed dropped.
std::string expected_answer(const std::string& previous, const std::string& current) {
  std::string all = previous + current;
  if (all.size() <= kLimit) return all;
  // For 3 MiB followed by 100 bytes this drops 3,145,828 - 2,097,152 = 1,048,676 bytes from the
  // front, all of them from the previous file.
  all.erase(0, all.size() - kLimit);
  const auto line_feed = all.find('\n');
  return line_feed == std::string::npos ? all : all.substr(line_feed + 1);
}

TEST(DiagnosticLog, AnswersTheEndOfTheTwoNewestFiles) {
  struct Case {
    std::string previous;  // "gt7.log.1", absent when empty
    std::string current;   // "gt7.log", absent when empty
    const char* why;
  };
  // 99 bytes and a line feed, so that the current file has exactly 100.
  const std::string hundred = numbered_lines("new", 99) + "\n";
  // In the exact case the sizes are (kLimit - 11) + 1 + 10 = kLimit. One more byte would cause a
  // cut, and with it the loss of the first line.
  const Case cases[] = {
      {numbered_lines("old", 3u << 20), hundred, "3 MiB before 100 bytes: cut at a line start"},
      {"", numbered_lines("only", 500), "500 bytes alone: unchanged, first line included"},
      {numbered_lines("old", 1000), numbered_lines("new", 1000), "both whole"},
      {"", numbered_lines("big", 5u << 20), "the current file alone over the limit"},
      {numbered_lines("old", 4u << 20), "", "only the previous file, over the limit"},
      {std::string(kLimit - 11, 'x') + "\n", "0123456789",
       "exactly the limit: nothing cut, so nothing dropped"},
      {"", "", "no files"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.previous.empty()) write_file(dir / "logs" / "gt7.log.1", c.previous);
    if (!c.current.empty()) write_file(dir / "logs" / "gt7.log", c.current);
    const std::string answer = diagnostic_log(dir.path());
    EXPECT_EQ(answer, expected_answer(c.previous, c.current)) << c.why;
    EXPECT_LE(answer.size(), kLimit) << c.why;
    // In these cases a current file below the limit must survive whole: the cut and the dropped
    // line both fall in the previous file.
    if (c.current.size() < kLimit) {
      EXPECT_TRUE(answer.ends_with(c.current)) << c.why;
    }
  }
}

TEST(DiagnosticLog, ACutDropsThePartialFirstLine) {
  struct Case {
    std::string current;
    std::string answer;
    const char* why;
  };
  // The first text is kLimit + 2 bytes long, so "X\n" is cut and "first\n" is then dropped as the
  // first line. The other two are one byte over, so only the "X" is cut.
  const Case cases[] = {
      // The kept text starts right after a line feed, and its whole first line still goes,
      // as for any cut.
      {"X\nfirst\n" + std::string(kLimit - 7, 'a') + "\n", std::string(kLimit - 7, 'a') + "\n",
       "a cut on a line boundary drops the first kept line"},
      {"X" + std::string(kLimit - 1, 'b') + "\n", "", "the line feed is the last kept byte"},
      {"X" + std::string(kLimit, 'c'), std::string(kLimit, 'c'), "no line feed: nothing dropped"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "logs" / "gt7.log", c.current);
    EXPECT_EQ(diagnostic_log(dir.path()), c.answer) << c.why;
  }
}

TEST(DiagnosticLog, InvalidUtf8IsShownAsReplacementCharacters) {
  TempDir dir;
  // 0xFF occurs nowhere in UTF-8, and 0xC3 needs a second byte but a space follows. Each gives its
  // own U+FFFD, written as EF BF BD.
  write_file(dir / "logs" / "gt7.log", "ok \xFF\xC3 end\n");
  EXPECT_EQ(diagnostic_log(dir.path()), "ok \xEF\xBF\xBD\xEF\xBF\xBD end\n");
}

TEST(DiagnosticLog, NeverReadsTheOlderFilesNorThroughLinks) {
  TempDir dir;
  write_file(dir / "logs" / "gt7.log.3", "three\n");
  write_file(dir / "logs" / "gt7.log.2", "two\n");
  write_file(dir / "logs" / "gt7.log.1", "one\n");
  write_file(dir / "secret", "not a log\n");
  fs::create_symlink(dir / "secret", dir / "logs" / "gt7.log");
  // The linked "gt7.log" is left out, yet the real ".1" beside it is still answered.
  EXPECT_EQ(diagnostic_log(dir.path()), "one\n");

  TempDir linked;
  write_file(linked / "elsewhere" / "gt7.log", "not ours\n");
  // Here the folder is the link and the file in it is a real one; the answer must be empty all the
  // same.
  fs::create_directory_symlink(linked / "elsewhere", linked / "logs");
  EXPECT_EQ(diagnostic_log(linked.path()), "");
}

TEST(DiagnosticLog, AOneGibibyteLogIsReadInBoundedMemory) {
  TempDir dir;
  fs::create_directories(dir / "logs");
  const auto path = dir / "logs" / "gt7.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string tail = "\nthe last line\n";
  const off_t size = off_t{1} << 30;
  // Writing only the last bytes sets the size to 1 GiB and leaves the rest a hole, so the test
  // needs almost no disk space.
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
  // The sparse file's zeros hold no line feed before the last line: it alone is answered.
  EXPECT_EQ(diagnostic_log(dir.path()), "the last line\n");
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
  // Linux gives ru_maxrss in kilobytes, so the bound is 512 MiB, half the file's size: reading it
  // whole would exceed that. The peak covers the whole process, earlier tests included.
  EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "kilobytes at the peak";
}

}  // namespace
}  // namespace varnell_core::bridge
