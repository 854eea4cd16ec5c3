#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(DevtoolsRequest, PrintsTheAnswerAsJson) {
  varnell_test::TempDir dir;
  const auto result = run_devtools({"request", "games", "--data-dir", dir.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(result.out.ends_with("}\n"));
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("games").size(), 10u);
  EXPECT_EQ(answer.at("sharedMemory"), true);
}

TEST(DevtoolsRequest, WorksWithoutADataDirAndWithParams) {
  const auto result = run_devtools({"request", "registry", R"({"game":"f1"})"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(nlohmann::json::parse(result.out).at("channels").size(), 258u);
}

TEST(DevtoolsRequest, UnknownMethodExitsTwo) {
  const auto result = run_devtools({"request", "nosuch"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "unknown request: nosuch\n");
}

TEST(DevtoolsRequest, UnreadableParamsAreAnErrorWithPosition) {
  const auto result = run_devtools({"request", "games", "{\"game\": }"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(" at line 1 column "), std::string::npos) << result.err;
}

TEST(DevtoolsRequest, MissingMethodIsAUsageError) {
  const auto result = run_devtools({"request"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("usage:"), std::string::npos);
}

// Mended fault: `--data-dir ""` wrote "gt7.db" and both packs into the current directory.
TEST(DevtoolsRequest, AnEmptyOrRelativeDataDirIsRefused) {
  const std::vector<std::vector<std::string>> commands = {
      {"request", "track_pack_info"},
      {"request", "track_world_refresh", R"({"files":[]})"},
      {"db", "open"},
  };
  for (const auto& command : commands) {
    for (const char* dir : {"", "relative/dir"}) {
      auto args = command;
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
