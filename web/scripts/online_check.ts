// The Online page's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) and the fake online service on one loopback origin under the release policy,
// driven in Debian's Chromium with the fake desktop bridge. Prints the findings as one JSON
// line; exits 1 when a finding differs.
//   npx vite-node scripts/online_check.ts   (in web/)
import { probeOnlinePage } from "../tests/support/online_probe";
import { distDir } from "../tests/support/policy_probe";

const expected = {
  cookieHeaders: 0,
  tokenInStorage: false,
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
  const found = {
    cookieHeaders: report.cookieHeaders,
    tokenInStorage: report.tokenInStorage,
    uploads: report.uploads,
    imported: report.imported && report.importedJson,
    coachForm: report.coachForm,
    driverForm: report.driverForm,
    challengeScore: report.challengeScore,
    code63Submittable: report.code63Submittable,
    passwordCleared: report.passwordCleared,
  };
  console.log(JSON.stringify(found));
  if (JSON.stringify(found) !== JSON.stringify(expected) || report.consoleErrors.length > 0 || report.bearerBeforeSignIn !== 0) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
