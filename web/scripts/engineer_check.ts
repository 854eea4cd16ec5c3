// The Remote engineer page's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) in Debian's Chromium with the fake desktop bridge scripted with the link's
// events. Prints the findings as one JSON line, then the timing tower benchmark's ratio line;
// exits 1 when a finding differs or the ratio misses its goal.
//   npx vite-node scripts/engineer_check.ts   (in web/)
import { measureEngineerTower } from "../bench/engineer_tower";
import { probeEngineerPage } from "../tests/support/engineer_probe";
import { distDir } from "../tests/support/policy_probe";

const expected = {
  pillEngineers: 2,
  followedGame: "gt7",
  restoredGame: "acc",
  presetSent: { text: "BOX BOX", kind: "box" },
  toastMs: 20_000,
  syncCopied: 3,
  paneSaves: 0,
};

async function main() {
  const report = await probeEngineerPage(distDir());
  const found = {
    pillEngineers: Number(/\d+/.exec(report.pillSharing)?.[0] ?? Number.NaN),
    followedGame: report.followedGame,
    restoredGame: report.restoredGame,
    presetSent: report.presetSent,
    toastMs: report.toastMs,
    syncCopied: report.syncCopied,
    paneSaves: report.paneSaves,
  };
  console.log(JSON.stringify(found));
  if (report.consoleErrors.length > 0) console.error(`console errors: ${JSON.stringify(report.consoleErrors)}`);
  const tower = await measureEngineerTower(distDir());
  console.log(tower.line);
  if (JSON.stringify(found) !== JSON.stringify(expected) || report.consoleErrors.length > 0 || !tower.met) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
