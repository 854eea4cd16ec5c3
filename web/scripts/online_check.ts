// The Online page's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) and the fake online service on one loopback origin under the release policy,
// driven in Debian's Chromium with the fake desktop bridge, and the marks' sending from the
// Tracks page after a sign-in. Prints the findings as one JSON line, then the library
// benchmark's ratio line; exits 1 when a finding differs or the ratio misses its goal.
//   npx vite-node scripts/online_check.ts   (in web/)
import { measureLibraryChoice } from "../bench/online_library";
import { probeMarkBatches } from "../tests/support/boards_probe";
import { probeOnlinePage } from "../tests/support/online_probe";
import { distDir } from "../tests/support/policy_probe";

const expected = {
  cookieHeaders: 0,
  tokenInStorage: false,
  redirectFollowed: false,
  rankingBatches: [50, 30],
  boardBatches: [50, 50, 20],
  uploads: 1,
  imported: true,
  coachForm: true,
  driverForm: false,
  challengeScore: "1:32.045",
  code63Submittable: false,
  passwordCleared: true,
};

async function main() {
  const report = await probeOnlinePage(distDir());
  const marks = await probeMarkBatches(distDir());
  const found = {
    cookieHeaders: report.cookieHeaders,
    tokenInStorage: report.tokenInStorage || marks.tokenInStorage,
    redirectFollowed: report.redirectFollowed,
    rankingBatches: report.rankingBatches,
    boardBatches: marks.batches,
    uploads: report.uploads,
    imported: report.imported && report.importedJson,
    coachForm: report.coachForm,
    driverForm: report.driverForm,
    challengeScore: report.challengeScore,
    code63Submittable: report.code63Submittable,
    passwordCleared: report.passwordCleared,
  };
  console.log(JSON.stringify(found));
  const consoleErrors = [...report.consoleErrors, ...marks.consoleErrors];
  if (consoleErrors.length > 0) console.error(consoleErrors.join("\n"));
  if (JSON.stringify(found) !== JSON.stringify(expected) || consoleErrors.length > 0 || report.bearerBeforeSignIn !== 0) process.exitCode = 1;
  const library = await measureLibraryChoice(distDir());
  console.log(library.line);
  if (!library.met) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
