// The Analysis page's outside check: the release page from $VARNELL_WEB_DIST (else
// build/web/dist), answered with the back end's answers captured in DIR (one METHOD.json a
// request: list_sessions, query_sessions, list_laps, compare_laps, multilap_channels, multilap_laps,
// multilap_compare, session_catalog, session_progress, corner_progress; the test fixtures where
// one is missing), driven in Debian's Chromium with the fake desktop bridge. Prints the findings
// as one JSON line and the screenshot paths, then runs bench/multilap.ts, whose replay ratio
// line comes last.
//   npx vite-node scripts/analysis_check.ts [DIR]   (in web/)
import { probeAnalysis } from "../tests/support/analysis_probe";
import { distDir } from "../tests/support/policy_probe";
import { benchLines, capturedAnswers, printFindings } from "./check_output";

const kMethods = [
  "list_sessions",
  "query_sessions",
  "list_laps",
  "compare_laps",
  "multilap_channels",
  "multilap_laps",
  "multilap_compare",
  "session_catalog",
  "session_progress",
  "corner_progress",
];

async function main() {
  const report = await probeAnalysis(distDir(), capturedAnswers(process.argv[2], kMethods));
  const found = {
    tabs: report.tabs,
    partner: report.partner,
    difference: report.difference,
    zonesListed: report.zonesListed,
    multilapPlots: report.multilapPlots,
    progressPoints: report.progressPoints,
    goalSaved: report.goalSaved,
  };
  printFindings(found, report);
  console.log(benchLines("multilap").join("\n"));
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
