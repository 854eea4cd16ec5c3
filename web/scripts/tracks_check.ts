// The tracks page's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) and a fixture dataset (25 circuits, an index of three paths, one of them
// "tracks/../x.json") on one loopback origin under the release policy, driven in Debian's
// Chromium with the fake desktop bridge. Prints the findings as one JSON line, then runs
// bench/tracks.ts, whose two ratio lines come last; exits 1 when a finding differs.
//   npx vite-node scripts/tracks_check.ts   (in web/)
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { distDir } from "../tests/support/policy_probe";
import { probeTracks } from "../tests/support/tracks_probe";

const expected = { requests: 29, skipped: 1, worldFiles: 25, bundles: 2, toast: "success", offlineToast: "warning", exportName: "Spa_GP_Night.varnelltrack.json" };

async function main() {
  const report = await probeTracks(distDir());
  const found = {
    requests: report.requests,
    skipped: report.skipped,
    worldFiles: report.worldFiles,
    bundles: report.bundles,
    toast: report.toast,
    offlineToast: report.offlineToast,
    exportName: report.exportName,
  };
  console.log(JSON.stringify(found));
  if (JSON.stringify(found) !== JSON.stringify(expected) || report.consoleErrors.length > 0) process.exitCode = 1;
  const bench = spawnSync("npx", ["--no-install", "vite-node", "bench/tracks.ts"], { cwd: fileURLToPath(new URL("..", import.meta.url)), encoding: "utf8" });
  const lines = `${bench.stdout ?? ""}`.trim().split("\n");
  console.log(lines.filter((line) => line.startsWith("update ") || line.startsWith("search keystroke")).join("\n"));
  if (bench.status !== 0) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
