// The marking card's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) and the fake online service on one loopback origin under the release policy,
// driven in Debian's Chromium with the fake desktop bridge (a session on a learned straight with
// estimated boards, a stopped car). Prints the findings as one JSON line, then runs
// bench/boards.ts, whose ratio line comes last; exits 1 when a finding differs.
//   npx vite-node scripts/boards_check.ts   (in web/)
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { probeBoards } from "../tests/support/boards_probe";
import { distDir } from "../tests/support/policy_probe";

const expected = {
  cookieHeaders: 0,
  authHeadersBeforeSignIn: 0,
  communityFetches: 1,
  marked: { n: 100, feet: true, estimatedM: 469.5 },
  signInShown: true,
  marksAfterTwoTabs: 2,
  tokenInStorage: false,
};

async function main() {
  const report = await probeBoards(distDir());
  const found = {
    cookieHeaders: report.cookieHeaders,
    authHeadersBeforeSignIn: report.authHeadersBeforeSignIn,
    communityFetches: report.communityFetches,
    marked: report.marked,
    signInShown: report.signInShown,
    marksAfterTwoTabs: report.marksAfterTwoTabs,
    tokenInStorage: report.tokenInStorage,
  };
  console.log(JSON.stringify(found));
  if (JSON.stringify(found) !== JSON.stringify(expected) || report.consoleErrors.length > 0) process.exitCode = 1;
  const bench = spawnSync("npx", ["--no-install", "vite-node", "bench/boards.ts"], { cwd: fileURLToPath(new URL("..", import.meta.url)), encoding: "utf8" });
  const lines = `${bench.stdout ?? ""}`.trim().split("\n");
  console.log(lines.filter((line) => line.startsWith("marking card frame")).join("\n"));
  if (bench.status !== 0) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
