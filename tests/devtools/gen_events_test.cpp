/*
 * Checks the TypeScript event contract that `gen-events` makes, in its three modes: printing it,
 * writing it to a path and comparing it with an existing file. The committed copy must match the
 * output exactly, and a temporary copy is taken through the whole cycle of written, edited,
 * refused and regenerated. Exit code 1 stands for a stale, missing or unwritable file and 2 for
 * wrong usage.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

const std::string kCommitted = (varnell_test::source_dir() / "web/generated/events.ts").string();

// The page's event contract is committed (the web build needs no C++ build); it must be
// exactly what the generator makes from the C++ forms now. Regenerate with
// `varnell-devtools gen-events web/generated/events.ts`.
TEST(DevtoolsGenEvents, CommittedContractEqualsTheGeneratorsOutput) {
  const auto result = run_devtools({"gen-events", "--check", kCommitted});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Compares the printed text as well, so the result does not rest on the command's own `--check`.
  const auto printed = run_devtools({"gen-events"});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  // A plain comparison inside EXPECT_TRUE keeps a failure down to the hint below; EXPECT_EQ would
  // print both texts.
  EXPECT_TRUE(printed.out == varnell_test::read_file(kCommitted))
      << "web/generated/events.ts is stale: regenerate it with varnell-devtools gen-events "
         "web/generated/events.ts";
}

// A contract one edit away from the C++ forms fails the check, which names the command that
// brings it back.
TEST(DevtoolsGenEvents, AStaleContractFailsWithTheCommandThatRegeneratesIt) {
  varnell_test::TempDir dir;
  const auto path = (dir / "events.ts").string();
  ASSERT_EQ(run_devtools({"gen-events", path}).exit_code, 0);
  std::string text = varnell_test::read_file(path);
  const auto at = text.find("  tier: CallTier;");
  // Guards the edit: if the generator stops writing this line, the test ends here, where `replace`
  // would otherwise throw on an invalid position.
  ASSERT_NE(at, std::string::npos);
  // 17 is the length of the line searched for, with its two leading spaces, and must change along
  // with that text.
  text.replace(at, 17, "  tier: string;");
  varnell_test::write_file(path, text);

  const auto stale = run_devtools({"gen-events", "--check", path});
  EXPECT_EQ(stale.exit_code, 1);
  EXPECT_EQ(stale.err,
            path + " is stale: regenerate it with varnell-devtools gen-events " + path + "\n");
  const auto missing = run_devtools({"gen-events", "--check", (dir / "none.ts").string()});
  EXPECT_EQ(missing.exit_code, 1);

  // Writing over the stale file has to be enough to make the check pass again.
  ASSERT_EQ(run_devtools({"gen-events", path}).exit_code, 0);
  EXPECT_EQ(run_devtools({"gen-events", "--check", path}).exit_code, 0);
}

TEST(DevtoolsGenEvents, HoldsTheVersionTheKindsAndTheErrorCodes) {
  const auto result = run_devtools({"gen-events"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Looks for fragments, in no particular order. The last one stops after the third error code, so
  // codes may be added behind it without touching this test.
  for (const char* part :
       {"export const kEnvelopeVersion = 1;", "  frame: Frame;", "  status: EngineStatus;",
        "  session: SessionSnapshot;", "  tracks: TrackListEntry[];",
        "  meta: Record<string, string>;", "  standings: CarStanding[];", "  notice: Notice;",
        "  engineer: EngineerCall;", "  update: UpdaterStatus;", "  flush: FlushRequest;",
        "  synced: Synced;",
        "export const kErrorCodes = [\"unknownRequest\", \"badParams\", \"notWhileFollowing\", "})
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

TEST(DevtoolsGenEvents, RefusesWrongUsageAndAnUnwritableFile) {
  EXPECT_EQ(run_devtools({"gen-events", "a", "b"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"gen-events", "--check"}).exit_code, 2);
  const auto bad = run_devtools({"gen-events", "/nonexistent-folder/events.ts"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "error: cannot write /nonexistent-folder/events.ts\n");
}

}  // namespace
