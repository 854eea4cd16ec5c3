/*
 * Starts the tool's `request` command as a process and judges it by exit code, standard output and
 * standard error. A success exits 0 and prints the answer as JSON, a request or parameters that
 * fail exit 1 with a line starting "error: ", and an unknown method or a missing one exits 2.
 * Parameters may be an argument, "-" for standard input or "@" and a path for a file, and the
 * tests hold the three to the same behaviour. Tests that need a data directory use a temporary
 * one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(DevtoolsRequest, PrintsTheAnswerAsJson) {
  varnell_test::TempDir dir;
  const auto result = run_devtools({"request", "games", "--data-dir", dir.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The answer ends with its closing brace and one newline, so a script can read it as a line.
  ASSERT_TRUE(result.out.ends_with("}\n"));
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("games").size(), 10u);
  EXPECT_EQ(answer.at("sharedMemory"), true);
}

TEST(DevtoolsRequest, WorksWithoutADataDirAndWithParams) {
  const auto result = run_devtools({"request", "registry", R"({"game":"f1"})"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The same count is expected when these parameters come from standard input; change both
  // together.
  EXPECT_EQ(nlohmann::json::parse(result.out).at("channels").size(), 258u);
}

TEST(DevtoolsRequest, UnknownMethodExitsTwo) {
  const auto result = run_devtools({"request", "nosuch"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "unknown request: nosuch\n");
}

// The tool answers a Max row as the program's own row answers it (the ears command's way), and
// a row of the shell it has no shell for stays unknown.
TEST(DevtoolsRequest, MaxRowsAnswerAsTheProgramsRowsAndShellRowsStayUnknown) {
  varnell_test::TempDir dir;
  // Both commands get this same directory, so a difference between their answers cannot come from
  // different data.
  const std::string data = (dir / "data").string();
  for (const char* method : {"max_status", "max_config"}) {
    const auto asked = run_devtools({"request", method, R"({"lang":"en"})", "--data-dir", data});
    ASSERT_EQ(asked.exit_code, 0) << method << ": " << asked.err;
    // The ears command reads its requests from standard input, one JSON object a line. The model
    // URL points at the local machine, so the comparison does not depend on an outside host.
    const auto scripted = run_devtools(
        {"ears", "--data-dir", data, "--model-url", "http://127.0.0.1:9/none"},
        std::string(R"({"method":")") + method + R"(","params":{"lang":"en"}})" + "\n");
    ASSERT_EQ(scripted.exit_code, 0) << scripted.err;
    // Just the first output line holds the answer to the one request sent; whatever follows is
    // left out, as parsing it all as one document would fail.
    const auto line = nlohmann::json::parse(scripted.out.substr(0, scripted.out.find('\n')));
    EXPECT_EQ(nlohmann::json::parse(asked.out), line.at("answer")) << method;
  }
  // These rows do exist in the shell, where other tests use some of them. Here they must give the
  // same exit code and text as a method nobody knows.
  for (const char* method : {"list_windows", "backup_export", "updater_status", "frame_ack"}) {
    const auto result = run_devtools({"request", method, "--data-dir", data});
    EXPECT_EQ(result.exit_code, 2) << method;
    EXPECT_EQ(result.err, std::string("unknown request: ") + method + "\n");
  }
}

TEST(DevtoolsRequest, UnreadableParamsAreAnErrorWithPosition) {
  const auto result = run_devtools({"request", "games", "{\"game\": }"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  // rfind with position 0 is a "starts with" test. The column is left open below, so the test does
  // not depend on how the parser counts it.
  EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(" at line 1 column "), std::string::npos) << result.err;
}

TEST(DevtoolsRequest, MissingMethodIsAUsageError) {
  const auto result = run_devtools({"request"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("usage:"), std::string::npos);
}

// The world refresh with the 25 circuit files of the racetrack database: about 1 MB of
// parameters, far beyond what one command-line argument may hold.
std::string world_refresh_params() {
  // Starts as an object, so that an empty directory would still give {} and not null. Each file's
  // text is stored under its name without the extension.
  nlohmann::json files = nlohmann::json::object();
  const auto tracks = varnell_test::source_dir() / "data" / "racetrack-database" / "tracks";
  for (const auto& entry : std::filesystem::directory_iterator(tracks))
    files[entry.path().stem().string()] = varnell_test::read_file(entry.path());
  // A list holding one pair that begins with a text becomes an object: {"files":{...}}.
  return nlohmann::json{{"files", files}}.dump();
}

TEST(DevtoolsRequest, ReadsLargeParamsFromStandardInputAndFromAFile) {
  const std::string params = world_refresh_params();
  // Keeps the test meaningful: 128 KiB (131072 bytes) is what Linux usually allows for a single
  // argument. Smaller parameters would also fit on the command line and prove nothing about the
  // other two ways.
  ASSERT_GT(params.size(), 128u * 1024u);
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "params.json", params);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* why;
  };
  // Each case has a data directory of its own, so the second cannot succeed on what the first one
  // stored.
  const Case cases[] = {
      {{"request", "track_world_refresh", "-", "--data-dir", (dir / "a").string()},
       params,
       "parameters from standard input"},
      {{"request", "track_world_refresh", "@" + (dir / "params.json").string(), "--data-dir",
        (dir / "b").string()},
       "",
       "parameters from a file"},
  };
  for (const Case& c : cases) {
    const auto result = run_devtools(c.args, c.input);
    EXPECT_EQ(result.exit_code, 0) << c.why << ": " << result.err;
    EXPECT_EQ(result.out, "{\"circuits\":25}\n") << c.why;
  }
}

TEST(DevtoolsRequest, ParamsFromStandardInputAreReadLikeAnArgument) {
  const auto answer = run_devtools({"request", "registry", "-"}, R"({"game":"f1"})");
  ASSERT_EQ(answer.exit_code, 0) << answer.err;
  EXPECT_EQ(nlohmann::json::parse(answer.out).at("channels").size(), 258u);
  const auto broken = run_devtools({"request", "games", "-"}, "{\"game\": }");
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.err.find(" at line 1 column "), std::string::npos) << broken.err;
}

TEST(DevtoolsRequest, MissingParamsFileIsAnError) {
  varnell_test::TempDir dir;
  const std::string missing = (dir / "nosuch.json").string();
  const auto result = run_devtools({"request", "games", "@" + missing});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  // The whole message is compared, including the system's own wording for a missing file.
  EXPECT_EQ(result.err, "error: cannot read " + missing + ": No such file or directory\n");
}

// Mended fault: `--data-dir ""` wrote "gt7.db" and both packs into the current directory.
TEST(DevtoolsRequest, AnEmptyOrRelativeDataDirIsRefused) {
  // Three ways to a data directory: a request that reads, one that writes, and a command outside
  // `request`. The check has to hold for all of them.
  const std::vector<std::vector<std::string>> commands = {
      {"request", "track_pack_info"},
      {"request", "track_world_refresh", R"({"files":[]})"},
      {"db", "open"},
  };
  for (const auto& command : commands) {
    for (const char* dir : {"", "relative/dir"}) {
      auto args = command;
      // The empty text is passed on as an argument of its own, so the tool sees a directory that
      // was given but empty, which differs from leaving `--data-dir` out.
      args.insert(args.end(), {"--data-dir", dir});
      const auto result = run_devtools(args);
      EXPECT_EQ(result.exit_code, 1) << command[1] << " '" << dir << "'";
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "error: data directory must be an absolute path\n")
          << command[1] << " '" << dir << "'";
    }
  }
}

}  // namespace
