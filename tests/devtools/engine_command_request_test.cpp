/*
 * Feeds engine_command requests to the tool on standard input and compares the exact answer:
 * "null" on standard output for a command that can be read, an error text on standard error
 * otherwise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

// The tool's sink discards: a command that reads is answered null and goes nowhere.
TEST(DevtoolsEngineCommand, AnswersNullOrTheInvalidCommandError) {
  varnell_test::TempDir dir;
  // Commands are accepted both as an object with a "type" and as an array led by the name. The
  // last case has 13 settings, one above the limit of 12 named in its error.
  const struct {
    const char* params;
    int exit_code;
    std::string out;  // stdout on success, stderr otherwise
  } cases[] = {
      {R"({"cmd":{"type":"startDemo","game":"acc"}})", 0, "null\n"},
      {R"({"cmd":["replaySpeed",2]})", 0, "null\n"},
      {"{}", 1,
       "error: invalid command: invalid type: null, expected internally tagged enum "
       "Command\n"},
      {R"({"cmd":{"type":"setSettings","settings":[1,2,3,4,5,6,7,8,9,10,11,12,13]}})", 1,
       "error: invalid command: invalid length 13, expected struct EngineSettings with at most 12 "
       "elements\n"},
  };
  for (const auto& c : cases) {
    const auto r = run_devtools(
        {"request", "engine_command", "-", "--data-dir", dir.path().string()}, c.params);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.params << ": " << r.err;
    EXPECT_EQ(c.exit_code == 0 ? r.out : r.err, c.out) << c.params;
  }
}

}  // namespace
