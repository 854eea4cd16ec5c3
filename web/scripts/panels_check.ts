// The editor panels' outside check: the release page from DIST (else $VARNELL_WEB_DIST, else
// build/web/dist) in Debian's Chromium with the fake desktop bridge answering the file and
// version requests. Prints the findings as one JSON line, then the screenshot paths; exits 1
// when a finding differs from what the panels must do.
//   npx vite-node scripts/panels_check.ts [DIST]   (in web/)
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";

import { probePanels } from "../tests/support/panels_probe";
import { distDir } from "../tests/support/policy_probe";

function chosenDist(): string {
  const given = process.argv.slice(2).find((arg) => arg !== "--");
  if (given === undefined) return distDir();
  const dir = resolve(given);
  if (!existsSync(join(dir, "index.html"))) throw new Error(`${dir}/index.html missing: run npm run build -- --outDir ${dir} --emptyOutDir first`);
  return dir;
}

const expected = {
  colourEditsUndoSteps: 1,
  badImportChanged: false,
  badImportToast: "This file is not a valid dashboard.",
  exportKind: "orvane7-screen",
  restoreAfterSwitchDropped: true,
  resetUndone: true,
};

const report = await probePanels(chosenDist());
const found = {
  colourEditsUndoSteps: report.colourEditsUndoSteps,
  badImportChanged: report.badImportChanged,
  badImportToast: report.badImportToast,
  exportKind: report.exportKind,
  restoreAfterSwitchDropped: report.restoreAfterSwitchDropped,
  resetUndone: report.resetUndone,
};
console.log(JSON.stringify(found));
for (const path of report.screenshots) console.log(path);
if (report.consoleErrors.length > 0) console.log(`console errors: ${JSON.stringify(report.consoleErrors)}`);
process.exitCode = JSON.stringify(found) === JSON.stringify(expected) && report.consoleErrors.length === 0 ? 0 : 1;
