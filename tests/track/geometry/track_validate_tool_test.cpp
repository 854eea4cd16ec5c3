/*
 * Runs the devtools command on files written to a temporary directory and compares its exit code
 * and standard output. A valid file exits with 0, a refused one with 1 and a call without a path
 * with 2. The fault is expected on standard output, not on the error stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(TrackValidateTool, PrintsOkOrTheFault) {
  varnell_test::TempDir dir;
  const std::string good =
      varnell_test::read_file(varnell_test::fixture("track/geometry/full_track.json"));
  std::string nine_points = good;
  // Removes one whole point with its trailing comma, so the text stays valid JSON and only the
  // count falls below ten.
  nine_points.replace(nine_points.find("    [\n      20.25"),
                      std::string("    [\n      20.25,\n      -3.5\n    ],\n").size(), "");
  std::string schema_two = good;
  schema_two.replace(schema_two.find("\"schemaVersion\": 1"), 18, "\"schemaVersion\": 2");
  const struct {
    std::string name;
    std::string content;
    int exit_code;
    std::string out;
  } cases[] = {
      {"good.json", good, 0, "ok\n"},
      {"nine.json", nine_points, 1, "track has too few points\n"},
      {"schema.json", schema_two, 1, "unsupported track schema 2\n"},
      {"broken.json", "{\"schemaVersion\": \"1\"}", 1,
       "invalid track file: invalid type: string \"1\", expected u32 at line 1 column 21\n"},
  };
  for (const auto& c : cases) {
    varnell_test::write_file(dir / c.name, c.content);
    const auto result = run_devtools({"track", "validate", (dir / c.name).string()});
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
  }
}

TEST(TrackValidateTool, RefusesOversizedFileUnread) {
  varnell_test::TempDir dir;
  // 20,971,521 bytes is one more than 20 MiB. Blanks alone are not valid JSON, so the size message
  // shows that the size is checked before parsing.
  varnell_test::write_file(dir / "big.json", std::string(20'971'521, ' '));
  const auto result = run_devtools({"track", "validate", (dir / "big.json").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "track file is too large\n");
  EXPECT_EQ(run_devtools({"track", "validate"}).exit_code, 2);
}

}  // namespace
