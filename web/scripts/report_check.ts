// The session report's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist) on the sessions page, answered with the back end's answers captured in DIR
// (one METHOD.json a request: query_sessions, list_laps, session_report, lap_analyses,
// session_stints, session_race_history, reference_laps; the test fixtures where one is
// missing), driven in Debian's Chromium with the fake desktop bridge. Prints the findings as one
// JSON line and the screenshot paths, then runs bench/report.ts, whose ratio line comes last.
//   npx vite-node scripts/report_check.ts [DIR]   (in web/)
import { distDir } from "../tests/support/policy_probe";
import { probeReport } from "../tests/support/report_probe";
import { benchLines, capturedAnswers, printFindings } from "./check_output";

const kMethods = ["query_sessions", "list_laps", "session_report", "lap_analyses", "session_stints", "session_race_history", "reference_laps"];

async function main() {
  const report = await probeReport(distDir(), { answers: capturedAnswers(process.argv[2], kMethods) });
  const found = {
    views: report.views,
    opportunities: report.opportunities,
    noOpportunityBanner: report.noOpportunityBanner,
    exportName: report.exportName,
    raceHistory: report.raceHistory,
    referenceSaved: report.referenceSaved,
    stints: report.stints,
  };
  printFindings(found, report);
  const lines = benchLines("report");
  console.log(lines.filter((line) => line.startsWith("Session report view") || line.startsWith("report view:")).join("\n"));
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
