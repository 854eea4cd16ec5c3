// npm run --silent settings-check: the release build's first run and Settings page in Chromium
// with the fake desktop shell, served on 127.0.0.1 only: welcome, terms, wizard (a GT7
// connect), the tour to its end; the log export, the problem report without and with a maker
// host ("maker.test"). Prints one JSON line, then the screenshot paths.
import { probeFirstRun } from "../tests/support/first_run_probe";
import { distDir } from "../tests/support/policy_probe";

async function main() {
  const report = await probeFirstRun(distDir());
  console.log(
    JSON.stringify({
      firstRun: report.firstRun,
      tourReturnedTo: report.tourReturnedTo,
      connectLive: { ip: (report.connectLive as { ip?: unknown }).ip, mode: (report.connectLive as { mode?: unknown }).mode },
      logSaved: report.logSaved,
      reportWithoutHost: report.reportWithoutHost,
      reportWithHost: report.reportWithHost,
    }),
  );
  for (const path of report.screenshots) console.log(path);
  if (report.consoleErrors.length > 0) {
    console.error(report.consoleErrors.join("\n"));
    process.exitCode = 1;
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
