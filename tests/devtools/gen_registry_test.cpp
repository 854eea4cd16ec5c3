#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

// The web interface's copy of the catalogue is committed; it must be exactly what the
// generator makes from the table now. Regenerate with
// `varnell-devtools gen-registry web/generated/registry.json`.
TEST(DevtoolsGenRegistry, CommittedCopyEqualsTheGeneratorsOutput) {
  const auto result = run_devtools({"gen-registry"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string committed =
      varnell_test::read_file(varnell_test::source_dir() / "web/generated/registry.json");
  EXPECT_TRUE(committed == result.out)
      << "web/generated/registry.json is stale: regenerate it with varnell-devtools gen-registry";
}

TEST(DevtoolsGenRegistry, NamesItsGeneratorAndWritesTheFileGiven) {
  varnell_test::TempDir dir;
  const auto path = dir / "registry.json";
  const auto result = run_devtools({"gen-registry", path.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const auto doc = nlohmann::json::parse(varnell_test::read_file(path));
  EXPECT_EQ(doc.at("generatedBy"), "varnell-devtools gen-registry");
  EXPECT_EQ(doc.at("channelCount"), 258);
  ASSERT_EQ(doc.at("channels").size(), 258u);
  EXPECT_EQ(doc.at("channels")[0].at("id"), "motion.position.x");
  EXPECT_EQ(doc.at("channels")[257].at("id"), "replay.duration");
}

TEST(DevtoolsGenRegistry, RefusesAnUnwritablePathAndExtraArguments) {
  varnell_test::TempDir dir;
  const auto missing = dir / "no-such-folder" / "registry.json";
  const auto bad = run_devtools({"gen-registry", missing.string()});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err.rfind("error: ", 0), 0u) << bad.err;
  EXPECT_EQ(run_devtools({"gen-registry", "a", "b"}).exit_code, 2);
}

}  // namespace
