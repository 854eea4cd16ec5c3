// The Tools page's outside check: the release page from $VARNELL_WEB_DIST (else build/web/dist)
// on a loopback origin under the release policy, driven in Debian's Chromium with the fake
// desktop bridge. Prints the findings as one JSON line (GT7's "Front natural frequency", F1 25's
// "In the game now", the library's setup_save value, the A/B chart's dots per side), then runs
// bench/tools.ts, whose edit ratio comes last; exits 1 when a finding differs.
//   npx vite-node scripts/tools_check.ts   (in web/)
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { distDir } from "../tests/support/policy_probe";
import { probeTools } from "../tests/support/tools_probe";

const expected = { frontNaturalFrequency: true, inTheGameNow: true, savedValue: 2.5, dots: { a: 3, b: 1 } };

async function main() {
  const report = await probeTools(distDir());
  const saved = report.librarySaved as { parameters?: { value?: unknown }[] } | null;
  const found = {
    frontNaturalFrequency: report.texts.gt7?.includes("Front natural frequency") ?? false,
    inTheGameNow: report.f1InGame,
    savedValue: saved?.parameters?.[0]?.value ?? null,
    dots: report.dots,
  };
  console.log(JSON.stringify(found));
  if (JSON.stringify(found) !== JSON.stringify(expected) || report.consoleErrors.length > 0) process.exitCode = 1;
  const bench = spawnSync("npx", ["--no-install", "vite-node", "bench/tools.ts"], { cwd: fileURLToPath(new URL("..", import.meta.url)), encoding: "utf8" });
  const lines = `${bench.stdout ?? ""}`.trim().split("\n");
  console.log(lines.filter((line) => line.startsWith("edit p95")).join("\n"));
  if (bench.status !== 0) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
