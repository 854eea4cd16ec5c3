// The session report's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) on the sessions page, answered with the back end's answers captured in DIR
// (one METHOD.json a request: query_sessions, list_laps, session_report, lap_analyses,
// session_stints, session_race_history, reference_laps; the test fixtures where one is
// missing), driven in Debian's Chromium with the fake desktop bridge. Prints the findings as one
// JSON line and the screenshot paths, then runs bench/report.ts, whose ratio line comes last.
//   npx vite-node scripts/report_check.ts [DIR]   (in web/)
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { distDir } from "../tests/support/policy_probe";
import { probeReport } from "../tests/support/report_probe";

const kMethods = ["query_sessions", "list_laps", "session_report", "lap_analyses", "session_stints", "session_race_history", "reference_laps"];

function captured(dir: string | undefined): Record<string, unknown> {
  const answers: Record<string, unknown> = {};
  if (dir === undefined) return answers;
  for (const method of kMethods) {
    const file = join(dir, `${method}.json`);
    if (existsSync(file)) answers[method] = JSON.parse(readFileSync(file, "utf8"));
  }
  return answers;
}

async function main() {
  const report = await probeReport(distDir(), { answers: captured(process.argv[2]) });
  const found = {
    views: report.views,
    opportunities: report.opportunities,
    noOpportunityBanner: report.noOpportunityBanner,
    exportName: report.exportName,
    raceHistory: report.raceHistory,
    referenceSaved: report.referenceSaved,
    stints: report.stints,
  };
  console.log(JSON.stringify(found));
  for (const path of report.screenshots) console.log(path);
  if (report.consoleErrors.length > 0) {
    console.error(report.consoleErrors.join("\n"));
    process.exitCode = 1;
  }
  const bench = spawnSync("npx", ["--no-install", "vite-node", "bench/report.ts"], { cwd: fileURLToPath(new URL("..", import.meta.url)), encoding: "utf8" });
  const lines = `${bench.stdout ?? ""}`.trim().split("\n");
  console.log(lines.filter((line) => line.startsWith("Session report view") || line.startsWith("report view:")).join("\n"));
  if (bench.status !== 0) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
