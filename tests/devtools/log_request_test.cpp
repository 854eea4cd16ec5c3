/*
 * Drives the log and diagnostic_log requests against temporary data directories and inspects the
 * files they leave under "logs". Most tests go through `logged`, which sends one message with
 * logging switched on and returns the lines of the current log file. The expected lines show the
 * format, the escaping and the length limit. Tests of rotation and reading prepare log files of
 * chosen sizes first, because the result depends on what is already there when the command starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using varnell_test::read_file;
using varnell_test::run_devtools;
using varnell_test::TempDir;
using varnell_test::write_file;

// `std::getline` removes the line feeds and also returns a last line that has none. An escaped \n
// inside a message does not split it, so the number of lines equals the number of real line feeds
// when the text ends with one.
std::vector<std::string> log_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A match is always 24 characters long: ten for the date, the T, twelve for the time with
// milliseconds and the Z. The tests rely on this when they expect a blank at index 24 and the
// record from index 25.
const std::regex kTimestamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");

// `request log PARAMS --log --data-dir D`; the lines of "D/logs/gt7.log" after the header.
std::vector<std::string> logged(const fs::path& data_dir, const std::string& params) {
  const auto result =
      run_devtools({"request", "log", params, "--log", "--data-dir", data_dir.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "null\n");
  return log_lines(read_file(data_dir / "logs" / "gt7.log"));
}

TEST(DevtoolsLogRequest, WritesTheHeaderAndTheRecordToTheLogFile) {
  struct Case {
    std::string params;
    std::string line;  // after the timestamp and a blank
    const char* why;
  };
  // The parameters are raw strings, so \n reaches the command as a JSON escape and only becomes a
  // real line feed once parsed. The expected text holds a backslash and an n again. A missing or
  // unknown level falls back to INFO, and level names are padded to five characters.
  const Case cases[] = {
      {R"({"message":"hi","level":"warn"})", "WARN  gt7::ui: hi", "a warning"},
      {R"({"message":"hi","level":"ERROR"})", "INFO  gt7::ui: hi", "capitals are information"},
      {R"({"message":"bad","level":"error"})", "ERROR gt7::ui: bad", "an error"},
      {R"({"message":"a\nb"})", "INFO  gt7::ui: a\\nb", "a line feed cannot forge a line"},
      {R"({"message":"a\r\nINFO  forged"})", "INFO  gt7::ui: a\\r\\nINFO  forged",
       "nor a carriage return"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto lines = logged(dir.path(), c.params);
    // One header and one record: a message that managed to break its line would make this three.
    ASSERT_EQ(lines.size(), 2u) << c.why;
    for (const auto& line : lines) {
      ASSERT_GE(line.size(), 25u);
      EXPECT_TRUE(std::regex_match(line.substr(0, 24), kTimestamp)) << line;
      EXPECT_EQ(line[24], ' ');
    }
    EXPECT_EQ(lines[0].substr(25),
              "INFO  varnell_core::logging: Varnell 0.7.0 started (linux x86_64)");
    EXPECT_EQ(lines[1].substr(25), c.line) << c.why;
  }
}

TEST(DevtoolsLogRequest, KeepsTheFirst2000Characters) {
  TempDir dir;
  std::string message;
  // Each é takes two bytes in UTF-8, so 2,000 characters are 4,000 bytes. A limit counted in bytes
  // would keep only half as many and fail here.
  for (int i = 0; i < 5'000; ++i) message += "é";
  const auto lines = logged(dir.path(), R"({"message":")" + message + R"("})");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(25), "INFO  gt7::ui: " + message.substr(0, 4'000));
}

TEST(DevtoolsLogRequest, WithoutTheOptionNothingIsLogged) {
  TempDir dir;
  const auto result =
      run_devtools({"request", "log", R"({"message":"hi"})", "--data-dir", dir.path().string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "null\n");
  // Not even the directory may appear when `--log` is absent.
  EXPECT_FALSE(fs::exists(dir / "logs"));
}

TEST(DevtoolsLogRequest, ALinkAtTheLogFileLeavesItsTargetUnchanged) {
  TempDir dir;
  write_file(dir / "target", "unchanged\n");
  fs::create_directories(dir / "logs");
  // With a symbolic link in place of the log file, the request still succeeds, but nothing is
  // written through the link and the link itself is not replaced.
  fs::create_symlink(dir / "target", dir / "logs" / "gt7.log");
  const auto result = run_devtools({"request", "log", R"({"message":"hi","level":"warn"})", "--log",
                                    "--data-dir", dir.path().string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "null\n");
  EXPECT_EQ(read_file(dir / "target"), "unchanged\n");
  EXPECT_TRUE(fs::is_symlink(dir / "logs" / "gt7.log"));
}

TEST(DevtoolsLogRequest, RotatesAnOversizedLogAndShiftsTheOlderOnes) {
  TempDir dir;
  const fs::path logs = dir / "logs";
  // One byte over 1 MiB, so the file is rotated before the header is written. Each older file
  // moves up one number, "three" drops out, and the new file holds the header and the record.
  const std::string old(1'048'577, 'x');
  write_file(logs / "gt7.log", old);
  write_file(logs / "gt7.log.1", "one\n");
  write_file(logs / "gt7.log.2", "two\n");
  write_file(logs / "gt7.log.3", "three\n");
  const auto lines = logged(dir.path(), R"({"message":"hi","level":"warn"})");
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(read_file(logs / "gt7.log.1"), old);
  EXPECT_EQ(read_file(logs / "gt7.log.2"), "one\n");
  EXPECT_EQ(read_file(logs / "gt7.log.3"), "two\n");
  EXPECT_FALSE(fs::exists(logs / "gt7.log.4"));
}

TEST(DevtoolsLogRequest, ALogOfExactlyTheLimitTakesTheHeaderThenRotates) {
  TempDir dir;
  const fs::path logs = dir / "logs";
  // Exactly 1 MiB is not yet over the limit, so the header is still appended. That makes the file
  // too long, and the next record starts a new one, which therefore holds the record without a
  // header.
  const std::string old(1'048'576, 'x');
  write_file(logs / "gt7.log", old);
  const auto lines = logged(dir.path(), R"({"message":"hi","level":"warn"})");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(25), "WARN  gt7::ui: hi");
  const std::string previous = read_file(logs / "gt7.log.1");
  EXPECT_TRUE(previous.starts_with(old));
  EXPECT_TRUE(previous.ends_with("Varnell 0.7.0 started (linux x86_64)\n"));
  // The old text has no line feed at its end, so everything after its length is the header line
  // alone.
  EXPECT_EQ(log_lines(previous.substr(old.size())).size(), 1u);
}

TEST(DevtoolsLogRequest, DiagnosticLogAnswersTheEndOfTheLog) {
  TempDir dir;
  std::string previous;
  for (int i = 0; previous.size() < (3u << 20); ++i)
    previous += "older line " + std::to_string(i) + "\n";
  // Cuts the older file to exactly 3 MiB. Together with the 100 bytes of the current file this
  // exceeds the 2 MiB answer, which must therefore begin inside the older file and end with the
  // whole current one.
  previous.resize(3u << 20);
  const std::string current = std::string(99, 'n') + "\n";
  write_file(dir / "logs" / "gt7.log.1", previous);
  write_file(dir / "logs" / "gt7.log", current);
  const auto result =
      run_devtools({"request", "diagnostic_log", "--data-dir", dir.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(result.out.size() > 2 && result.out.front() == '"');
  // Only letters, digits, blanks and line feeds (written \n): the JSON text is easy to undo.
  std::string answer;
  // Starts after the opening quote and stops before the closing quote and the line feed that end
  // the output.
  for (std::size_t i = 1; i + 2 < result.out.size(); ++i) {
    if (result.out[i] == '\\' && result.out[i + 1] == 'n') {
      answer += '\n';
      ++i;
    } else {
      answer += result.out[i];
    }
  }
  EXPECT_LE(answer.size(), 2'097'152u);
  EXPECT_TRUE(answer.ends_with(current));
  EXPECT_TRUE(answer.starts_with("older line "));
  const std::string all = previous + current;
  // Looks at the character just before the answer in the joined logs. It must be a line feed, so a
  // line cut by the size limit is dropped instead of being shown in part.
  EXPECT_EQ(all.substr(all.size() - answer.size() - 1, 1), "\n") << "starts at a line start";

  // A short log without an older file comes back whole.
  TempDir small;
  write_file(small / "logs" / "gt7.log", std::string(499, 's') + "\n");
  const auto only =
      run_devtools({"request", "diagnostic_log", "--data-dir", small.path().string()});
  EXPECT_EQ(only.out, "\"" + std::string(499, 's') + "\\n\"\n");
}

}  // namespace
